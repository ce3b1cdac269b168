// PackBits: a header byte h is followed by h + 1 literal bytes (h 0 to 127)
// or by one byte repeated 257 - h times (h 129 to 255); 128 is a no-op. The
// decoded stream runs on across the rows of a strip, so a run may continue
// into the next row; a new strip starts a new stream (StartAtStrip), which
// cuts a run that would pass the strip's rows.
#include "read/packbits_decoder.h"

#include <cstring>

#include "core/module_state.h"
#include "platform/file.h"
#include "read/bit_pieces.h"
#include "read/reader_state.h"

void ResetPackBitsDecoder(PackBitsDecoderRecord& d) { d = PackBitsDecoderRecord{}; }

namespace {

// Reads run headers until a run with bytes left begins; false on failure.
inline bool StartRun(PackBitsDecoderRecord& d) {
    while (d.RunLeft == 0) {
        // No further headers once the raw stream has failed: a tail of
        // no-op headers must not keep the loop going.
        if (StatusCode != StatusOk) return false;
        uint32_t h = ReadBits(8);
        if (StatusCode != StatusOk) return false;
        if (h < 128) {
            d.RunLeft = static_cast<uint16_t>(h + 1);
            d.RunByte = LiteralRun;
        } else if (h > 128) {
            d.RunLeft = static_cast<uint16_t>(257 - h);
            d.RunByte = static_cast<uint16_t>(ReadBits(8));
        }
    }
    return StatusCode == StatusOk;
}

// The next decoded byte; meaningless once a status is set.
inline uint32_t NextDecodedByte(PackBitsDecoderRecord& d) {
    if (!StartRun(d)) return 0;
    d.RunLeft--;
    return d.RunByte == LiteralRun ? ReadBits(8) : d.RunByte;
}

}  // namespace

uint32_t ReadPackBitsBits(PackBitsDecoderRecord& d, uint32_t n) {
    return TakeBitPieces(d.PendingBits, d.PendingBitCount, n, [&d](uint32_t* byte) {
        *byte = NextDecodedByte(d);
        return StatusCode == StatusOk;
    });
}

namespace {

// A run header read straight from the strip buffer when the header (and the
// byte of a replicate run) are at hand: the same as StartRun's ReadBits (8).
// False when it cannot, so that StartRun takes over.
inline bool StartRunBuffered(PackBitsDecoderRecord& d, StripInputRecord& in) {
    while (d.RunLeft == 0) {
        if (in.BufferRemaining < 2 || in.PendingBitCount != 0) return false;
        const uint8_t* p = Reader.StripBuffer + (StripBufferSize - in.BufferRemaining);
        uint32_t h = p[0];
        if (h < 128) {
            d.RunLeft = static_cast<uint16_t>(h + 1);
            d.RunByte = LiteralRun;
            in.BufferRemaining = static_cast<uint16_t>(in.BufferRemaining - 1);
        } else if (h > 128) {
            d.RunLeft = static_cast<uint16_t>(257 - h);
            d.RunByte = p[1];
            in.BufferRemaining = static_cast<uint16_t>(in.BufferRemaining - 2);
        } else {
            in.BufferRemaining = static_cast<uint16_t>(in.BufferRemaining - 1);
        }
    }
    return true;
}

inline void CopyShort(uint8_t* dst, const uint8_t* src, uint32_t n, uint32_t room, uint32_t readable) {
    if (n <= 16 && room >= 16 && readable >= 16) {
        std::memcpy(dst, src, 16);
    } else {
        std::memcpy(dst, src, n);
    }
}

inline void FillShort(uint8_t* dst, uint8_t byte, uint32_t n, uint32_t room) {
    if (n <= 16 && room >= 16) {
        std::memset(dst, byte, 16);
    } else {
        std::memset(dst, byte, n);
    }
}

constexpr uint32_t Block = 32;

// The library's copy and fill: with a run's length known to lie in 33 to
// 128, the compiler would expand them inline into string moves, which start
// slower than the library's wide stores. The empty asm hides the range.
inline uint32_t OpaqueLength(uint32_t n) {
#if defined(__GNUC__)
    __asm__("" : "+r"(n));
#endif
    return n;
}

// Whole runs, taken while 33 input bytes and 32 output bytes are at hand.
// Runs of up to 32 bytes (nearly all runs of natural images) are each stored
// as 32 bytes (those past the run are stored over by what follows) with no
// call and no length-dependent loop. Returns the new done.
inline uint32_t ShortRuns(const uint8_t*& p, const uint8_t* end, uint8_t* dst, uint32_t done, uint32_t n) {
    if (static_cast<uint32_t>(end - p) < Block + 1 || n - done < Block) return done;
    const uint8_t* const lastP = end - (Block + 1);
    const uint32_t lastDone = n - Block;
    while (p <= lastP && done <= lastDone) {
        const uint32_t h = p[0];
        const bool literal = h < 128;
        const uint32_t len = literal ? h + 1 : 257 - h;  // 129 for the no-op header 128
        uint8_t* out = dst + done;
        if (len > Block) {
            // Longer runs (long flat stretches; noise packs as literal runs
            // of 128) by the library's copy, whose wide stores suit them,
            // when they are at hand whole; the no-op header is skipped.
            if (len > 128) {
                p += 1;
                continue;
            }
            if (len > n - done) break;
            if (literal) {
                if (len >= static_cast<uint32_t>(end - p)) break;
                std::memcpy(out, p + 1, OpaqueLength(len));
                p += len + 1;
            } else {
                std::memset(out, p[1], OpaqueLength(len));
                p += 2;
            }
        } else if (literal) {
            std::memcpy(out, p + 1, Block);
            p += len + 1;
        } else {
            std::memset(out, p[1], Block);
            p += 2;
        }
        done += len;
    }
    return done;
}

}  // namespace

// The raw stream stays byte-aligned under PackBits, so literal runs are
// copied straight out of the strip buffer.
namespace {

// The hot loop: runs decoded out of the bytes from `from` to end, with the
// position and the run state in locals (stores through dst would otherwise
// force them back to memory on every run) and written back once. Stops where
// a header or its byte reaches past end, or where the bytes run out inside a
// literal run (its part at hand taken); returns the bytes stored, `from`
// past those taken.
uint32_t DecodeSpan(PackBitsDecoderRecord& d, const uint8_t*& from, const uint8_t* end, uint8_t* dst, uint32_t n) {
    const uint8_t* p = from;
    uint32_t runLeft = d.RunLeft;
    uint32_t runByte = d.RunByte;
    uint32_t done = 0;
    while (done < n) {
        if (runLeft == 0) {
            done = ShortRuns(p, end, dst, done, n);
            if (done == n) break;
            if (end - p < 2) break;
            uint32_t h = p[0];
            if (h < 128) {
                runLeft = h + 1;
                runByte = LiteralRun;
                p += 1;
            } else if (h > 128) {
                runLeft = 257 - h;
                runByte = p[1];
                p += 2;
            } else {
                p += 1;
                continue;
            }
        }
        uint32_t room = n - done;
        uint32_t run = runLeft < room ? runLeft : room;
        if (runByte != LiteralRun) {
            FillShort(dst + done, static_cast<uint8_t>(runByte), run, room);
        } else {
            uint32_t readable = static_cast<uint32_t>(end - p);
            if (readable == 0) break;
            if (run > readable) run = readable;
            CopyShort(dst + done, p, run, room, readable);
            p += run;
        }
        done += run;
        runLeft -= run;
    }
    d.RunLeft = static_cast<uint16_t>(runLeft);
    d.RunByte = static_cast<uint16_t>(runByte);
    from = p;
    return done;
}

// Runs out of the bytes already in StripBuffer.
uint32_t DecodeBuffered(PackBitsDecoderRecord& d, StripInputRecord& in, uint8_t* dst, uint32_t n) {
    const uint8_t* end = Reader.StripBuffer + StripBufferSize;
    const uint8_t* p = end - in.BufferRemaining;
    uint32_t done = DecodeSpan(d, p, end, dst, n);
    in.BufferRemaining = static_cast<uint16_t>(end - p);
    return done;
}

// Runs out of the strip's next bytes where the file layer already holds them,
// once StripBuffer is used up: the same bytes as loading them into
// StripBuffer first, with one copy fewer. Only for requests of ViewLeast
// bytes or more: short rows, of which one loaded piece serves many, would
// each ask for a view of their own, at more cost than the copy. Not with
// FillOrder 2, whose bytes are reversed as they are loaded.
constexpr uint32_t ViewLeast = 1024;

uint32_t DecodeInPlace(PackBitsDecoderRecord& d, StripInputRecord& in, uint8_t* dst, uint32_t n) {
    if (n < ViewLeast || in.BufferRemaining != 0 || in.StripRemaining == 0 || Reader.Description.FillOrder == 2) {
        return 0;
    }
    const uint8_t* p = nullptr;
    uint32_t want = in.StripRemaining < UINT32_MAX ? static_cast<uint32_t>(in.StripRemaining) : UINT32_MAX;
    uint32_t have = FileViewBuffered(Reader.InputFile, &p, want);
    if (have == 0) return 0;
    const uint8_t* const start = p;
    uint32_t done = DecodeSpan(d, p, start + have, dst, n);
    uint32_t used = static_cast<uint32_t>(p - start);
    FileSkipBuffered(Reader.InputFile, used);
    in.StripRemaining -= used;
    return done;
}

}  // namespace

bool TakePackBitsBytes(PackBitsDecoderRecord& d, uint8_t* dst, uint32_t n) {
    StripInputRecord& in = Reader.StripInput;
    while (n > 0) {
        if (dst != nullptr && in.PendingBitCount == 0) {
            uint32_t done = DecodeBuffered(d, in, dst, n);
            dst += done;
            n -= done;
            if (n == 0) break;
            done = DecodeInPlace(d, in, dst, n);
            dst += done;
            n -= done;
            if (n == 0) break;
            if (done > 0) continue;
        }
        // Across the end of the buffered bytes: one run (or its part) the slow way.
        if (!StartRunBuffered(d, in) && !StartRun(d)) return false;
        uint32_t run = d.RunLeft < n ? d.RunLeft : n;
        if (d.RunByte != LiteralRun) {
            if (dst != nullptr) FillShort(dst, static_cast<uint8_t>(d.RunByte), run, n);
        } else if (run <= in.BufferRemaining && in.PendingBitCount == 0) {
            if (dst != nullptr) {
                CopyShort(dst, Reader.StripBuffer + (StripBufferSize - in.BufferRemaining), run, n, in.BufferRemaining);
            }
            in.BufferRemaining = static_cast<uint16_t>(in.BufferRemaining - run);
        } else if (!TakeRawBytes(dst, run)) {
            return false;
        }
        if (dst != nullptr) dst += run;
        d.RunLeft = static_cast<uint16_t>(d.RunLeft - run);
        n -= run;
    }
    return true;
}

uint32_t ReadPackBitsBits(uint32_t n) { return ReadPackBitsBits(Reader.PackBits, n); }

bool TakePackBitsBytes(uint8_t* dst, uint32_t n) { return TakePackBitsBytes(Reader.PackBits, dst, n); }

void StartPackBitsStrip(uint32_t) { ResetPackBitsDecoder(Reader.PackBits); }

bool NotePackBitsState(DecoderCheckpoint& note) {
    const PackBitsDecoderRecord& d = Reader.PackBits;
    if (Reader.StripInput.PendingBitCount != 0 || d.PendingBitCount != 0) return false;
    note.Position = StripBytePosition();
    note.State[0] = d.RunLeft;
    note.State[1] = d.RunByte;
    return true;
}

bool RestorePackBitsState(const DecoderCheckpoint& note, uint32_t strip, uint32_t rowsAbove) {
    OpenStripAt(strip, static_cast<uint32_t>(note.Position), rowsAbove);
    Reader.PackBits.RunLeft = note.State[0];
    Reader.PackBits.RunByte = note.State[1];
    return true;
}

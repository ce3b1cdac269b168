// PackBits: a header byte h is followed by h + 1 literal bytes (h 0 to 127)
// or by one byte repeated 257 - h times (h 129 to 255); 128 is a no-op. The
// decoded stream runs on across the rows of a strip, so a run may continue
// into the next row; a new strip starts a new stream, which cuts a run that
// would pass the strip's rows.
#include "read/packbits_decoder.h"

#include <cstring>

#include "vortiff.h"

void ResetPackBitsDecoder(PackBitsDecoderRecord& d) { d = PackBitsDecoderRecord{}; }

namespace {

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
            if (p == end) break;
            uint32_t h = p[0];
            if (h < 128) {
                runLeft = h + 1;
                runByte = LiteralRun;
                p += 1;
            } else if (h > 128) {
                runLeft = 257 - h;
                if (end - p < 2) {
                    // The run's byte is in the next span.
                    runByte = RunByteDue;
                    p += 1;
                    break;
                }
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

}  // namespace

CodecStep DecodePackBits(PackBitsDecoderRecord& d, ByteSpan in, OutSpan out) {
    const uint8_t* p = in.Data;
    const uint8_t* const end = in.Data + in.Size;
    const uint32_t n = out.Size < UINT32_MAX ? static_cast<uint32_t>(out.Size) : UINT32_MAX;
    CodecStep step{0, 0, StatusOk, 0};
    if (n == 0) return step;
    if (d.RunByte == RunByteDue) {
        if (p == end) return step;
        d.RunByte = *p++;
    }
    step.Produced = DecodeSpan(d, p, end, out.Data, n);
    step.Consumed = static_cast<size_t>(p - in.Data);
    return step;
}

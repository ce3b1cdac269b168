// TIFF LZW: codes of 9 to 12 bits, most significant bit first; 256 clears
// the table, 257 ends the strip's code stream, 258 on are table entries.
//
// The early change: the width grows when NextCode + 1 reaches a power of two
// (10 bits from NextCode 511, not 512), because the encoder, whose table runs
// one entry ahead of ours, widens when its own next code reaches 512.
//
// The string of a code is gathered backwards from its prefix chain into the
// top of Stack, so it ends at Stack[3840] and is delivered from its first
// character. Worked example of the code-equals-NextCode case: after "A"
// (code 65), code NextCode means "A" + first character of "A" = "AA".
// A corrupt table may hold a cycle; the stack limit ends it with status 7.
//
// Speed: a valid stream only refers to entries of its current table, whose
// prefix chains run strictly downwards; while that holds (Clean) the decoder
// knows each string's length and writes it straight to the output, and the
// stack is needed only for a string that does not fit the request. The
// results are exactly those of the stack.
#include "read/lzw_decoder.h"

#include <cstring>

#include "api/module_state.h"
#include "read/bit_pieces.h"
#include "read/reader_state.h"

void ResetLzwDecoder() {
    LzwDecoderRecord& d = Reader.Lzw;
    d.PendingBits = 0;
    d.PendingBitCount = 0;
    d.StackCount = 0;
    d.CodeWidth = 9;
    d.PreviousCode = LzwNoCode;
    d.NextCode = LzwFirstCode;
    d.Clean = 1;
    StripInputRecord& in = Reader.StripInput;
    in.PendingBits = 0;
    in.PendingBitCount = 0;
    in.BufferRemaining = 0;
    in.StripRemaining = 0;
}

namespace {

inline uint32_t LengthOf(const LzwDecoderRecord& d, uint32_t code) { return code < 256 ? 1 : d.Length[code]; }

// Pushes the string of the chain starting at p (below the last character);
// returns its first character, or sets status 7 when the stack would overflow.
inline uint8_t GatherChain(LzwDecoderRecord& d, uint32_t p) {
    while (p >= LzwFirstCode) {
        d.StackCount++;
        if (d.StackCount >= LzwStackTop) {
            Fail(StatusBadCodeStream);
            return 0;
        }
        d.Stack[LzwStackTop - d.StackCount] = d.Table[p].Suffix;
        p = d.Table[p].Prefix;
    }
    d.StackCount++;
    d.Stack[LzwStackTop - d.StackCount] = static_cast<uint8_t>(p);
    return static_cast<uint8_t>(p);
}

}  // namespace

void HandleLzwCode(uint16_t code) {
    LzwDecoderRecord& d = Reader.Lzw;
    if (code == LzwClear) {
        d.NextCode = LzwFirstCode;
        d.PreviousCode = LzwNoCode;
        d.CodeWidth = 9;
        d.Clean = 1;
        return;
    }
    if (code == LzwEnd) {
        ResetLzwDecoder();
        return;
    }
    if (code >= 4096) {
        Fail(StatusBadCodeStream);
        return;
    }
    if (d.PreviousCode == LzwNoCode) {
        d.Stack[LzwStackTop] = static_cast<uint8_t>(code);
        d.StackCount = 1;
        d.PreviousCode = code;
        if (code >= LzwFirstCode) d.Clean = 0;
        return;
    }
    if (code > d.NextCode) d.Clean = 0;
    if (d.Clean) d.Length[d.NextCode] = static_cast<uint16_t>(LengthOf(d, d.PreviousCode) + 1);
    uint8_t first = static_cast<uint8_t>(code);
    if (code >= LzwFirstCode) {
        first = GatherChain(d, code < d.NextCode ? d.Table[code].Prefix : d.PreviousCode);
        if (StatusCode != StatusOk) return;
    }
    d.Table[d.NextCode].Prefix = d.PreviousCode;
    d.Table[d.NextCode].Suffix = first;
    d.NextCode++;
    if (d.NextCode >= 4096) {
        Fail(StatusBadCodeStream);
        return;
    }
    if (d.NextCode + 1u == (1u << d.CodeWidth)) d.CodeWidth++;
    d.StackCount++;
    d.Stack[LzwStackTop] = code < 256 ? static_cast<uint8_t>(code) : d.Table[code].Suffix;
    d.PreviousCode = code;
}

namespace {

// ReadBits for one code, taken straight from the strip buffer while two
// bytes are at hand (a code of 9 to 13 bits never needs more than two).
inline uint32_t ReadCode(uint32_t width) {
    StripInputRecord& in = Reader.StripInput;
    if (in.BufferRemaining < 2) return ReadBits(width);
    const uint8_t* p = Reader.StripBuffer + (StripBufferSize - in.BufferRemaining);
    uint32_t count = in.PendingBitCount;
    uint32_t high = count > 0 ? static_cast<uint32_t>(in.PendingBits) >> (8 - count) : 0;
    uint32_t need = width - count;
    uint32_t code;
    uint32_t last;
    if (need <= 8) {
        code = (high << need) | (static_cast<uint32_t>(p[0]) >> (8 - need));
        last = p[0];
        in.BufferRemaining = static_cast<uint16_t>(in.BufferRemaining - 1);
    } else {
        need -= 8;
        code = (high << (need + 8)) | (static_cast<uint32_t>(p[0]) << need) | (static_cast<uint32_t>(p[1]) >> (8 - need));
        last = p[1];
        in.BufferRemaining = static_cast<uint16_t>(in.BufferRemaining - 2);
    }
    in.PendingBits = static_cast<uint8_t>(last << need);
    in.PendingBitCount = static_cast<uint8_t>(8 - need);
    return code;
}

// Handles codes until the stack holds characters; false on failure.
inline bool FillStack(LzwDecoderRecord& d) {
    while (d.StackCount == 0) {
        uint32_t code = ReadCode(d.CodeWidth);
        if (StatusCode != StatusOk) return false;
        HandleLzwCode(static_cast<uint16_t>(code));
        if (StatusCode != StatusOk) return false;
    }
    return true;
}

inline uint32_t NextDecodedByte() {
    LzwDecoderRecord& d = Reader.Lzw;
    if (!FillStack(d)) return 0;
    uint8_t byte = d.Stack[LzwStackTop + 1 - d.StackCount];
    d.StackCount--;
    return byte;
}

}  // namespace

uint32_t ReadLzwBits(uint32_t n) {
    LzwDecoderRecord& d = Reader.Lzw;
    return TakeBitPieces(d.PendingBits, d.PendingBitCount, n, [](uint32_t* byte) {
        *byte = NextDecodedByte();
        return StatusCode == StatusOk;
    });
}

namespace {

// Copies up to n characters from the stack to dst; returns how many.
inline uint32_t DeliverStack(LzwDecoderRecord& d, uint8_t* dst, uint32_t n) {
    uint32_t run = d.StackCount < n ? d.StackCount : n;
    const uint8_t* src = d.Stack + (LzwStackTop + 1 - d.StackCount);
    // Most strings are short: a plain loop beats a memcpy call.
    if (run <= 16) {
        for (uint32_t i = 0; i < run; i++) dst[i] = src[i];
    } else {
        std::memcpy(dst, src, run);
    }
    d.StackCount = static_cast<uint16_t>(d.StackCount - run);
    return run;
}

// The hot loop's table step: entry next := (prev, first), with its length
// (read only while the table is clean, and harmless to store otherwise),
// then the early-change width rule (widenAt is 2^width - 1).
inline void AddEntry(LzwDecoderRecord& d, uint32_t& next, uint32_t& width, uint32_t& widenAt, uint32_t prev,
                     uint32_t first, uint32_t prevLength) {
    d.Table[next].Prefix = static_cast<uint16_t>(prev);
    d.Table[next].Suffix = static_cast<uint8_t>(first);
    d.Length[next] = static_cast<uint16_t>(prevLength + 1);
    next++;
    if (next == widenAt) {
        width++;
        widenAt = (1u << width) - 1;
    }
}

// The hot loop: decodes codes into dst while at least two input bytes are
// buffered, with the decoder and bit reader held in locals and written back
// once. Single-character strings go straight to dst; longer ones are
// gathered on the stack exactly as HandleLzwCode does. Stops when dst is
// full, the stack holds characters that did not fit, input runs low, or a
// code needs HandleLzwCode (End-of-Information, a bad code). Returns the
// number of bytes stored.
uint32_t DecodeBuffered(LzwDecoderRecord& d, uint8_t* dst, uint32_t n) {
    StripInputRecord& in = Reader.StripInput;
    const uint8_t* p = Reader.StripBuffer + (StripBufferSize - in.BufferRemaining);
    const uint8_t* end = Reader.StripBuffer + StripBufferSize;
    // acc holds accBits untaken bits at its bottom. Bytes are loaded ahead
    // of need but never past the buffer; whole bytes still in acc at the end
    // are handed back, so the raw stream is left exactly as ReadBits leaves it.
    uint64_t acc = in.PendingBitCount > 0 ? static_cast<uint32_t>(in.PendingBits) >> (8 - in.PendingBitCount) : 0;
    uint32_t accBits = in.PendingBitCount;
    uint32_t width = d.CodeWidth;
    uint32_t widenAt = (1u << width) - 1;
    uint32_t next = d.NextCode;
    uint32_t prev = d.PreviousCode;
    bool clean = d.Clean != 0;
    // The length of the previous code's string; meaningful only while clean.
    uint32_t prevLength = clean && prev != LzwNoCode ? LengthOf(d, prev) : 0;
    uint32_t done = 0;
    bool rare = false;
    uint32_t code = 0;
    while (done < n) {
        if (accBits < width) {
            if (end - p >= 4) {
                acc = (acc << 32) | (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                      (static_cast<uint32_t>(p[2]) << 8) | p[3];
                p += 4;
                accBits += 32;
            } else if (end - p >= 2) {
                while (accBits < width) {
                    acc = (acc << 8) | *p++;
                    accBits += 8;
                }
            } else {
                break;  // the slow path refills across pieces and strips
            }
        }
        accBits -= width;
        code = static_cast<uint32_t>(acc >> accBits) & widenAt;  // widenAt is also the code mask
        if (code < 256 && prev != LzwNoCode && next < 4095) {
            // The commonest code: one character, one new entry. Every entry
            // below NextCode of a clean table was stored while it was clean.
            AddEntry(d, next, width, widenAt, prev, code, prevLength);
            dst[done++] = static_cast<uint8_t>(code);
            prev = code;
            prevLength = 1;
            continue;
        }
        if (code >= 256 && (code <= LzwEnd || code >= 4096)) {
            if (code != LzwClear) {
                rare = true;
                break;
            }
            next = LzwFirstCode;
            prev = LzwNoCode;
            width = 9;
            widenAt = 511;
            clean = true;
            continue;
        }
        if (prev == LzwNoCode) {
            dst[done++] = static_cast<uint8_t>(code);
            prev = code;
            prevLength = 1;
            if (code >= LzwFirstCode) clean = false;
            continue;
        }
        if (next >= 4095) {
            rare = true;  // the table is about to be full: status 7 there
            break;
        }
        if (code > next) clean = false;
        uint32_t first = code;
        uint32_t length = 1;
        if (clean && code >= LzwFirstCode) {
            length = code < next ? d.Length[code] : prevLength + 1;
        }
        if (clean && code >= LzwFirstCode && length <= n - done) {
            // Straight to the output, last character first.
            uint8_t* out = dst + done;
            uint32_t q = code < next ? code : prev;
            uint32_t i = code < next ? length - 1 : length - 2;
            while (q >= LzwFirstCode) {
                out[i--] = d.Table[q].Suffix;
                q = d.Table[q].Prefix;
            }
            out[0] = static_cast<uint8_t>(q);
            first = q & 0xFF;
            if (code == next) out[length - 1] = static_cast<uint8_t>(first);
            AddEntry(d, next, width, widenAt, prev, first, prevLength);
            prev = code;
            prevLength = length;
            done += length;
            continue;
        }
        length = 1;
        if (code >= LzwFirstCode) {
            uint32_t q = code < next ? d.Table[code].Prefix : prev;
            uint32_t count = 0;
            while (q >= LzwFirstCode) {
                if (++count >= LzwStackTop) break;
                d.Stack[LzwStackTop - count] = d.Table[q].Suffix;
                q = d.Table[q].Prefix;
            }
            if (count >= LzwStackTop) {
                d.StackCount = static_cast<uint16_t>(count);
                Fail(StatusBadCodeStream);
                break;
            }
            d.Stack[LzwStackTop - ++count] = static_cast<uint8_t>(q);
            first = q & 0xFF;
            length = count + 1;
        }
        AddEntry(d, next, width, widenAt, prev, first, prevLength);
        uint8_t last = code < 256 ? static_cast<uint8_t>(code) : d.Table[code].Suffix;
        prev = code;
        prevLength = length;
        if (length == 1) {
            dst[done++] = last;
            continue;
        }
        d.Stack[LzwStackTop] = last;
        d.StackCount = static_cast<uint16_t>(length);
        done += DeliverStack(d, dst + done, n - done);
        if (d.StackCount > 0) break;
    }
    if (rare) accBits += width;  // the code goes through HandleLzwCode instead
    uint32_t unread = accBits / 8;
    p -= unread;
    accBits -= 8 * unread;
    d.CodeWidth = static_cast<uint8_t>(width);
    d.NextCode = static_cast<uint16_t>(next);
    d.PreviousCode = static_cast<uint16_t>(prev);
    d.Clean = clean ? 1 : 0;
    in.BufferRemaining = static_cast<uint16_t>(end - p);
    uint32_t pendingBits = static_cast<uint32_t>(acc >> (8 * unread)) & ((1u << accBits) - 1);
    in.PendingBits = static_cast<uint8_t>(pendingBits << (8 - accBits));
    in.PendingBitCount = static_cast<uint8_t>(accBits);
    if (rare && StatusCode == StatusOk) {
        // Re-read through the ordinary path, which handles every rare code.
        if (!FillStack(d)) return done;
        done += DeliverStack(d, dst + done, n - done);
    }
    return done;
}

// Decoded bytes into dst, by the hot loop where it can run and code by code
// where it cannot (input running low, the stack holding a string).
bool TakeInto(LzwDecoderRecord& d, uint8_t* dst, uint32_t n) {
    while (n > 0) {
        if (d.StackCount == 0 && Reader.StripInput.BufferRemaining >= 2) {
            uint32_t done = DecodeBuffered(d, dst, n);
            if (StatusCode != StatusOk) return false;
            dst += done;
            n -= done;
            if (done > 0) continue;
        }
        if (!FillStack(d)) return false;
        uint32_t run = DeliverStack(d, dst, n);
        dst += run;
        n -= run;
    }
    return true;
}

}  // namespace

bool TakeLzwBytes(uint8_t* dst, uint32_t n) {
    LzwDecoderRecord& d = Reader.Lzw;
    if (dst != nullptr) return TakeInto(d, dst, n);
    uint8_t sink[1024];
    while (n > 0) {
        uint32_t step = n < sizeof sink ? n : static_cast<uint32_t>(sizeof sink);
        if (!TakeInto(d, sink, step)) return false;
        n -= step;
    }
    return true;
}

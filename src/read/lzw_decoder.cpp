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
#include "read/lzw_decoder.h"

#include "api/module_state.h"
#include "read/reader_state.h"

void ResetLzwDecoder() {
    LzwDecoderRecord& d = Reader.Lzw;
    d.PendingBits = 0;
    d.PendingBitCount = 0;
    d.StackCount = 0;
    d.CodeWidth = 9;
    d.PreviousCode = LzwNoCode;
    d.NextCode = LzwFirstCode;
    StripInputRecord& in = Reader.StripInput;
    in.PendingBits = 0;
    in.PendingBitCount = 0;
    in.BufferRemaining = 0;
    in.StripRemaining = 0;
}

namespace {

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
        return;
    }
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

inline uint32_t NextDecodedByte() {
    LzwDecoderRecord& d = Reader.Lzw;
    while (d.StackCount == 0) {
        uint32_t code = ReadBits(d.CodeWidth);
        if (StatusCode != StatusOk) return 0;
        HandleLzwCode(static_cast<uint16_t>(code));
        if (StatusCode != StatusOk) return 0;
    }
    uint8_t byte = d.Stack[LzwStackTop + 1 - d.StackCount];
    d.StackCount--;
    return byte;
}

}  // namespace

uint32_t ReadLzwBits(uint32_t n) {
    LzwDecoderRecord& d = Reader.Lzw;
    uint32_t pending = d.PendingBits;
    uint32_t count = d.PendingBitCount;
    if (count >= n) {
        d.PendingBits = static_cast<uint8_t>(pending << n);
        d.PendingBitCount = static_cast<uint8_t>(count - n);
        return pending >> (8 - n);
    }
    uint64_t result = count > 0 ? pending >> (8 - count) : 0;
    uint32_t need = n - count;
    while (need >= 8) {
        uint32_t byte = NextDecodedByte();
        if (StatusCode != StatusOk) return 0;
        result = (result << 8) | byte;
        need -= 8;
    }
    if (need > 0) {
        uint32_t byte = NextDecodedByte();
        if (StatusCode != StatusOk) return 0;
        result = (result << need) | (byte >> (8 - need));
        d.PendingBits = static_cast<uint8_t>(byte << need);
        d.PendingBitCount = static_cast<uint8_t>(8 - need);
    } else {
        d.PendingBits = 0;
        d.PendingBitCount = 0;
    }
    return static_cast<uint32_t>(result);
}

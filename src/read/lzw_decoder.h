// LZW (compression 5) as a raw decoder: a function over its record, the
// strip's next bytes and room for decoded bytes (tiff/byte_span.h). All its
// state, the bits of a code that a span's end cut, is in the record, so a
// stream may be handed over in spans cut anywhere and several records may
// decode at once; the strip input's row for it is read/lzw_strip_source.h.
#pragma once
#include <cstdint>

#include "tiff/byte_span.h"
#include "tiff/lzw_codes.h"

constexpr uint32_t LzwStackTop = 3840;

// One table entry, in one word so that it is read and written at once. A
// string is kept as a chain of chunks of up to four characters, so that most
// strings are written with one 4-byte store:
//   bits 0 to 31   Chunk, the string's last Lm1 % 4 + 1 characters (character
//                  k in bits 8k to 8k + 7 of the chunk, the bits above them zero);
//   bits 32 to 37  where a character added to the string goes in its chunk:
//                  8 * ((Lm1 + 1) % 4), or 32 in an entry that filled its
//                  chunk (0 and 32: the chunk is full, the next starts);
//   bits 40 to 51  ChunkPrefix, the code of the string before its last chunk;
//   bits 52 to 63  Lm1, the string's length less one (4,095 for Clear and End).
// The chunk in the low half is stored as it stands; the length at the top
// tells a short string (one chunk) with one compare of the high half.
using LzwEntry = uint64_t;

inline uint32_t LzwHigh(LzwEntry e) { return static_cast<uint32_t>(e >> 32); }
inline uint32_t LzwLm1(LzwEntry e) { return LzwHigh(e) >> 20; }
// 12 bits, so that even a damaged entry names an entry of the table.
inline uint32_t LzwChunkPrefix(LzwEntry e) { return (LzwHigh(e) >> 8) & 0xFFF; }
inline uint32_t LzwChunk(LzwEntry e) { return static_cast<uint32_t>(e); }
inline LzwEntry LzwPack(uint32_t chunk, uint32_t chunkPrefix, uint32_t lm1) {
    const uint32_t high = ((lm1 & 0xFFF) << 20) | ((chunkPrefix & 0xFFF) << 8) | (8 * ((lm1 + 1) & 3));
    return (static_cast<uint64_t>(high) << 32) | chunk;
}
// High halves below this are strings of one chunk (Lm1 below 4).
constexpr uint32_t LzwShortHigh = 4u << 20;
constexpr LzwEntry LzwShortEntry = static_cast<LzwEntry>(LzwShortHigh) << 32;
// The string's last character.
inline uint8_t LzwSuffix(LzwEntry e) { return static_cast<uint8_t>(LzwChunk(e) >> (8 * (LzwLm1(e) & 3u))); }

struct LzwDecoderRecord {
    uint32_t InBits;          // input bits taken but in no code yet: the low InBitCount bits
    uint8_t InBitCount;       // 0 to 19
    // Bits already taken of the first byte of the next span (1 to 7), whose
    // byte a full output cut and left unconsumed; 0: none.
    uint8_t SkipBits;
    uint16_t StackCount;      // characters on Stack not yet delivered; the next is Stack[3841 - StackCount]
    uint8_t CodeWidth;        // 9 to 12
    uint16_t PreviousCode;    // LzwNoCode after a reset or Clear
    uint16_t NextCode;        // 258 to 4096; the entries below it are the current table
    uint8_t LiteralsSet;      // entries 0 to 257 are filled in (once per record)
    // Bits of the stream that codes took since the reset (where the next
    // code starts), and the same at the code after the last Clear (0 at the
    // start): where a replay of the current table begins.
    uint64_t CodeBit;
    uint64_t ClearBit;
    uint8_t Stack[LzwStackTop + 4];  // 3 bytes past the top for the last chunk's store
    LzwEntry Table[4096];     // 0 to 255 the characters, 258 to 4095 the strings
};

enum class LzwCodeOutcome : uint8_t {
    Handled,
    Ended,    // End-of-Information: the record is reset, the stream has no more
    Damaged,  // a code with no string, or a string the stack cannot hold (status 7)
};

// Entry code := the string of prefix followed by suffix, chunks included.
void AddLzwEntry(LzwDecoderRecord& d, uint32_t code, uint32_t prefix, uint8_t suffix);
// Fresh decoder: an empty table, nothing on the stack or pending; the next
// code is the stream's first.
void ResetLzwDecoder(LzwDecoderRecord& d);
// One code that the caller took from the stream (CodeBit already past it);
// its string goes on the stack.
LzwCodeOutcome HandleLzwCode(LzwDecoderRecord& d, uint16_t code);
// One code of a replay after a Clear: the table grows exactly as
// HandleLzwCode grows it, but no string is gathered; first[c] keeps the
// first character of each entry's string. False for a code a replay of a
// clean table never meets (the state is then unusable).
bool ReplayLzwCode(LzwDecoderRecord& d, uint16_t code, uint8_t* first);
// Decodes from in into out until out is full, in is used up (every byte of
// it consumed, a code's first bits kept in the record), the stream's
// End-of-Information (Ended; what follows it is not read) or a damaged code
// (Status 7). Codes are read only while out has room. When out fills with a
// byte part-taken, Consumed leaves that byte out and the record notes its
// bits taken: the next span begins with it, as any caller hands over the
// bytes not consumed, and the fast loop starts there without a slow code.
// Bytes of out past Produced may be overwritten.
CodecStep DecodeLzw(LzwDecoderRecord& d, ByteSpan in, OutSpan out);

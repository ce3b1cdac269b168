// Huffman decoding tables for the inflater. A table is a first level of
// 2^RootBits entries indexed by the next RootBits input bits (the stream's
// first bit lowest), so that a code no longer than RootBits is decoded with
// one look-up; a longer code's first level entry links to a sub-table
// indexed by the bits after the first RootBits.
//
// One entry, 32 bits:
//   bits 0 to 5    the bits this entry takes at its level: its code's bits
//                  there and, for a length or distance, the extra bits after
//                  the code (a link: RootBits; a code-length repeat: its
//                  count's bits), so that one shift by the
//                  entry's low six bits takes a code with its extra bits
//   bit 6          EntryLink: value is the sub-table's first index, bits 8 to
//                  11 its index bits
//   bit 7          EntryLiteral: value is the byte (or, in the code-length
//                  code's table, the code length symbol)
//   bits 8 to 11   the code's own bits at its level (the root's, or, in a
//                  sub-table, the code's length less RootBits); the extra
//                  bits are the ones above them
//   bit 12         EntrySpecial: end of block (value 0) or a symbol that no
//                  stream may use (value 1)
//   bits 16 to 31  value: a literal, a length or distance base, or a link
// At most 21 bits in all (a distance code of 8 root bits and 13 extra).
#pragma once
#include <cstdint>

constexpr uint32_t EntrySpecial = 0x1000;
constexpr uint32_t EntryLink = 0x40;
constexpr uint32_t EntryLiteral = 0x80;
constexpr uint32_t EntryEndOfBlock = EntrySpecial;
constexpr uint32_t EntryInvalid = EntrySpecial | (1u << 16);

inline uint32_t EntryBits(uint32_t e) { return e & 63; }
inline uint32_t EntryCodeBits(uint32_t e) { return (e >> 8) & 15; }
inline uint32_t EntryExtra(uint32_t e) { return EntryBits(e) - EntryCodeBits(e); }
inline uint32_t EntrySubBits(uint32_t e) { return (e >> 8) & 15; }
inline uint32_t EntryValue(uint32_t e) { return e >> 16; }

constexpr uint32_t LitLenRootBits = 10;
constexpr uint32_t DistRootBits = 8;
constexpr uint32_t PrecodeRootBits = 7;
// Room for the largest tables that complete codes of at most 15 bits need
// with these root sizes (1,334 and 402 entries), with a margin; the builder
// refuses to pass them in any case.
constexpr uint32_t LitLenTableSize = 1536;
constexpr uint32_t DistTableSize = 512;
constexpr uint32_t PrecodeTableSize = 1u << PrecodeRootBits;

constexpr uint32_t LitLenSymbols = 288;
constexpr uint32_t DistSymbols = 32;
constexpr uint32_t PrecodeSymbols = 19;

enum class CodeKind : uint8_t { LitLen, Dist, Precode };

// Builds the table of the code with these lengths (0: symbol unused).
// False for an over-subscribed set, and for an incomplete one except a
// single code of one bit in a literal/length or distance code, or no code
// at all in a distance code (its unused entries decode as invalid).
bool BuildInflateTable(uint32_t* table, uint32_t capacity, const uint8_t* lengths, uint32_t count, CodeKind kind);

// The code lengths of the fixed codes: 288 literal/length then 32 distance.
void FixedCodeLengths(uint8_t* litLen, uint8_t* dist);
// The tables of the fixed codes, built once by the compiler (root sizes).
const uint32_t* FixedLitLenTable();
const uint32_t* FixedDistTable();

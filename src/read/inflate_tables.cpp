// Canonical Huffman codes: codes of one length are consecutive numbers,
// shorter codes first, and within a length the symbols are in order. Deflate
// sends a code from its most significant bit, so a table index, which reads
// the stream's first bit lowest, is the code's bits reversed.
//
// The codes that share one root prefix are consecutive in canonical order,
// so each sub-table is laid out when the first of them is met, wide enough
// for the part of the code space under that prefix. Codes that fit the root
// level are placed in symbol order, since each length's next code is known
// from the counts of shorter ones.
#include "read/inflate_tables.h"

namespace {

constexpr uint32_t MaxCodeBits = 15;

constexpr uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DistBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                   33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// What a symbol decodes to, without the bits its code takes.
constexpr uint32_t SymbolEntry(CodeKind kind, uint32_t symbol) {
    if (kind == CodeKind::Precode) return EntryLiteral | (symbol << 16);
    if (kind == CodeKind::Dist) {
        if (symbol >= 30) return EntryInvalid;
        return static_cast<uint32_t>(DistBase[symbol]) << 16;
    }
    if (symbol < 256) return EntryLiteral | (symbol << 16);
    if (symbol == 256) return EntryEndOfBlock;
    if (symbol >= 286) return EntryInvalid;
    return static_cast<uint32_t>(LengthBase[symbol - 257]) << 16;
}

// The extra bits after a symbol's code (a code-length repeat's count too).
constexpr uint32_t SymbolExtra(CodeKind kind, uint32_t symbol) {
    if (kind == CodeKind::Dist) return symbol < 30 ? DistExtra[symbol] : 0;
    if (kind == CodeKind::Precode) return symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0;
    if (kind == CodeKind::LitLen && symbol > 256 && symbol < 286) return LengthExtra[symbol - 257];
    return 0;
}

// The entry of a symbol whose code takes codeBits at its level.
constexpr uint32_t CodeEntry(CodeKind kind, uint32_t symbol, uint32_t codeBits) {
    return SymbolEntry(kind, symbol) | (codeBits << 8) | (codeBits + SymbolExtra(kind, symbol));
}

uint32_t RootBitsOf(CodeKind kind) {
    if (kind == CodeKind::LitLen) return LitLenRootBits;
    return kind == CodeKind::Dist ? DistRootBits : PrecodeRootBits;
}

// Each byte's bits in the opposite order.
struct ReversedBytes {
    uint8_t Of[256];
    constexpr ReversedBytes() : Of() {
        for (uint32_t b = 0; b < 256; b++) {
            uint32_t r = 0;
            for (uint32_t i = 0; i < 8; i++) r |= ((b >> i) & 1) << (7 - i);
            Of[b] = static_cast<uint8_t>(r);
        }
    }
};
constexpr ReversedBytes Reversed;

// The low bits bits of code (at most 16) in the opposite order.
constexpr uint32_t Reverse(uint32_t code, uint32_t bits) {
    const uint32_t r16 = (static_cast<uint32_t>(Reversed.Of[code & 0xFF]) << 8) | Reversed.Of[(code >> 8) & 0xFF];
    return r16 >> (16 - bits);
}

// Whether the lengths form a code this decoder takes (see the header).
bool AcceptableCode(const uint16_t* countOf, CodeKind kind, bool& complete) {
    int32_t left = 1;
    uint32_t used = 0;
    for (uint32_t len = 1; len <= MaxCodeBits; len++) {
        left = left * 2 - countOf[len];
        if (left < 0) return false;
        used += countOf[len];
    }
    complete = left == 0;
    if (complete) return true;
    if (kind == CodeKind::Precode) return false;
    if (used == 0) return kind == CodeKind::Dist;
    return used == 1 && countOf[1] == 1;
}

// The index bits of the sub-table for codes from length len on under one
// root prefix, given the codes of each length not yet placed.
uint32_t SubTableBits(const uint16_t* remaining, uint32_t len, uint32_t rootBits) {
    uint32_t bits = len - rootBits;
    int32_t left = 1 << bits;
    for (uint32_t l = len; l < MaxCodeBits; l++) {
        left -= remaining[l];
        if (left <= 0) break;
        left *= 2;
        bits++;
    }
    return bits;
}

// How many symbols have each length. Runs of one length are common, so four
// counts of every length take turns: an increment never waits on the one
// just before it.
void CountLengths(const uint8_t* lengths, uint32_t count, uint16_t* countOf) {
    uint16_t lanes[4][MaxCodeBits + 1] = {};
    uint32_t s = 0;
    for (; s + 4 <= count; s += 4)
        for (uint32_t k = 0; k < 4; k++) lanes[k][lengths[s + k] & 15]++;
    for (; s < count; s++) lanes[0][lengths[s] & 15]++;
    for (uint32_t len = 0; len <= MaxCodeBits; len++)
        countOf[len] = static_cast<uint16_t>(lanes[0][len] + lanes[1][len] + lanes[2][len] + lanes[3][len]);
    countOf[0] = 0;
}

void Replicate(uint32_t* table, uint32_t first, uint32_t step, uint32_t end, uint32_t entry) {
    for (uint32_t i = first; i < end; i += step) table[i] = entry;
}

struct SymbolList {
    const uint16_t* Symbols;  // in symbol order
    uint32_t Count;
};

// The codes longer than the root bits, in canonical order, into sub-tables
// after the root level.
bool PlaceLongerCodes(uint32_t* table, uint32_t capacity, const uint8_t* lengths, SymbolList longer,
                      const uint16_t* countOf, const uint32_t* nextCode, CodeKind kind) {
    const uint32_t rootBits = RootBitsOf(kind);
    const uint32_t rootSize = 1u << rootBits;
    uint16_t remaining[MaxCodeBits + 1];
    for (uint32_t len = 0; len <= MaxCodeBits; len++) remaining[len] = countOf[len];
    uint32_t nextFree = rootSize;
    uint32_t subPrefix = rootSize;  // root index of the open sub-table (none yet)
    uint32_t subStart = 0, subBits = 0;
    for (uint32_t len = rootBits + 1; len <= MaxCodeBits; len++) {
        uint32_t code = nextCode[len];
        for (uint32_t i = 0; i < longer.Count && remaining[len] > 0; i++) {
            const uint32_t symbol = longer.Symbols[i];
            if ((lengths[symbol] & 15u) != len) continue;
            const uint32_t reversed = Reverse(code++, len);
            const uint32_t prefix = reversed & (rootSize - 1);
            if (prefix != subPrefix) {
                subPrefix = prefix;
                subBits = SubTableBits(remaining, len, rootBits);
                subStart = nextFree;
                nextFree += 1u << subBits;
                if (nextFree > capacity) return false;
                table[prefix] = EntryLink | (subStart << 16) | (subBits << 8) | rootBits;
            }
            remaining[len]--;
            Replicate(table + subStart, reversed >> rootBits, 1u << (len - rootBits), 1u << subBits,
                      CodeEntry(kind, symbol, len - rootBits));
        }
    }
    return true;
}

// The fixed codes' tables, made by the compiler. No fixed code is longer
// than its table's root bits, so neither needs a sub-table.
struct FixedTables {
    uint32_t LitLen[1u << LitLenRootBits];
    uint32_t Dist[1u << DistRootBits];
    constexpr FixedTables() : LitLen(), Dist() {
        // Canonical order: 7-bit codes (256 to 279), then 8-bit (0 to 143 and
        // 280 to 287), then 9-bit (144 to 255).
        uint32_t code = 0;
        for (uint32_t s = 256; s < 280; s++) Place(LitLen, LitLenRootBits, code++, 7, CodeEntry(CodeKind::LitLen, s, 7));
        code <<= 1;
        for (uint32_t s = 0; s < 144; s++) Place(LitLen, LitLenRootBits, code++, 8, CodeEntry(CodeKind::LitLen, s, 8));
        for (uint32_t s = 280; s < 288; s++) Place(LitLen, LitLenRootBits, code++, 8, CodeEntry(CodeKind::LitLen, s, 8));
        code <<= 1;
        for (uint32_t s = 144; s < 256; s++) Place(LitLen, LitLenRootBits, code++, 9, CodeEntry(CodeKind::LitLen, s, 9));
        for (uint32_t s = 0; s < DistSymbols; s++) Place(Dist, DistRootBits, s, 5, CodeEntry(CodeKind::Dist, s, 5));
    }
    static constexpr void Place(uint32_t* table, uint32_t rootBits, uint32_t code, uint32_t len, uint32_t entry) {
        for (uint32_t i = Reverse(code, len); i < (1u << rootBits); i += 1u << len) table[i] = entry;
    }
};
constexpr FixedTables Fixed;

}  // namespace

const uint32_t* FixedLitLenTable() { return Fixed.LitLen; }
const uint32_t* FixedDistTable() { return Fixed.Dist; }

bool BuildInflateTable(uint32_t* table, uint32_t capacity, const uint8_t* lengths, uint32_t count, CodeKind kind) {
    uint16_t countOf[MaxCodeBits + 1];
    CountLengths(lengths, count, countOf);
    bool complete = false;
    if (!AcceptableCode(countOf, kind, complete)) return false;
    const uint32_t rootBits = RootBitsOf(kind);
    const uint32_t rootSize = 1u << rootBits;
    if (capacity < rootSize) return false;
    // A complete code fills every entry; only an incomplete one leaves some.
    // The incomplete codes taken (one code of one bit, or none) leave the
    // half of the code space after a first bit of 1, or all of it, so one
    // bit decides on such an entry, as soon as it is at hand.
    if (!complete) Replicate(table, 0, 1, rootSize, EntryInvalid | (1u << 8) | 1);

    uint32_t nextCode[MaxCodeBits + 1];  // the first code of each length
    uint32_t code = 0;
    nextCode[0] = 0;
    for (uint32_t len = 1; len <= MaxCodeBits; len++) {
        code = (code + countOf[len - 1]) << 1;
        nextCode[len] = code;
    }
    // A code that fits the root level needs no order but its symbol's: each
    // takes the next code of its length. Longer ones wait for the sub-tables.
    uint16_t longer[LitLenSymbols];
    uint32_t longerCount = 0;
    for (uint32_t s = 0; s < count; s++) {
        const uint32_t len = lengths[s] & 15u;
        if (len == 0) continue;
        if (len > rootBits) {
            longer[longerCount++] = static_cast<uint16_t>(s);
            continue;
        }
        Replicate(table, Reverse(nextCode[len]++, len), 1u << len, rootSize, CodeEntry(kind, s, len));
    }
    return longerCount == 0 || PlaceLongerCodes(table, capacity, lengths, {longer, longerCount}, countOf, nextCode, kind);
}

void FixedCodeLengths(uint8_t* litLen, uint8_t* dist) {
    for (uint32_t s = 0; s < LitLenSymbols; s++) litLen[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    for (uint32_t s = 0; s < DistSymbols; s++) dist[s] = 5;
}

// A strict TIFF LZW decoder for checking what the encoder writes: it refuses
// anything a correct stream of ours never holds (a code above the table, a
// table past 4,093 entries, a stream without End-of-Information) and counts
// what the tests look at.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct LzwDecoded {
    bool Ok = false;                // well formed and ended by End-of-Information
    std::vector<uint8_t> Bytes;
    uint32_t ClearCodes = 0;        // every Clear code, the opening one included
    uint32_t HighestNextCode = 0;   // the highest next code the table reached
    size_t Length = 0;              // bytes up to and including the one holding End-of-Information
};

LzwDecoded DecodeLzwStream(const uint8_t* data, size_t size);

// The encoder as the format description gives it, step by step and with no
// speed work: newest-first child lists, one PutCode per code, a table-full
// Clear at 4,094. With finishEach every piece is a stream of its own (normal
// strips); without, the pieces continue one stream that an empty finishing
// call closes (single-strip mode).
std::vector<uint8_t> ReferenceLzwEncode(const std::vector<std::vector<uint8_t>>& pieces, bool finishEach);

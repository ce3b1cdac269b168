// Large images for store tests, made row by row from a pattern and stored in
// parts of a few megabytes, so that no test holds a whole large bitmap.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PatternShape {
    const char* Name;
    uint16_t BitCount;
    int32_t Width;
    int32_t Height;
    uint32_t Mode;       // StoreTIFF's: 0 uncompressed, 1 LZW
    int32_t Reduction;  // for reading back: 1, or a reduced read
};

// Parts are about this large (at least one row).
constexpr int64_t PatternPartBytes = 8 << 20;

// Byte i of the TIFF row y (counted from the top): the row's number in its
// first four bytes, then runs of 1,024 equal bytes that LZW packs tightly, so
// that a strip read in another's place or a row out of order shows.
uint8_t PatternByte(uint32_t i, uint32_t y);

int64_t PatternRowBytes(const PatternShape& s);
int64_t PatternStride(const PatternShape& s);
// Rows of one part (or band) of about PatternPartBytes.
int32_t PatternPartRows(const PatternShape& s);

// Stores the image at path in parts; the status of the call that failed, or 0.
uint32_t StorePattern(const PatternShape& s, const std::string& path);

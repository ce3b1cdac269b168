// The largest shapes StoreTIFF takes read back identical: the most strips
// (65,535, one row each), a long image of 17,000 strips, and the widest row.
// Stored in parts and read back in bands (or sub-sampled, for the row of
// 2^31 - 1 pixels), so that no buffer holds more than a few megabytes beyond
// the one row that must.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api_binding.h"
#include "bitmap_stride.h"
#include "pattern_store.h"
#include "read_call.h"
#include "temp_dir.h"

namespace {

// The first row of a band that differs from the pattern, or -1.
int32_t FirstWrongRow(const PatternShape& s, const ReadOutcome& band, int32_t firstRow) {
    const size_t stride = static_cast<size_t>(PatternStride(s)), rowBytes = static_cast<size_t>(PatternRowBytes(s));
    const int32_t rows = band.Height();
    for (int32_t r = 0; r < rows; r++) {
        const uint8_t* row = band.Bits.data() + stride * static_cast<size_t>(rows - 1 - r);
        for (size_t i = 0; i < stride; i++) {
            uint8_t want = i < rowBytes ? PatternByte(static_cast<uint32_t>(i), uint32_t(firstRow + r)) : 0;
            if (row[i] != want) return firstRow + r;
        }
    }
    return -1;
}

void ExpectBandsReadBack(const PatternShape& s, const std::string& path) {
    const int32_t bufferSize = static_cast<int32_t>(PatternPartRows(s) * PatternStride(s));
    ReadOutcome band = ReadTiff(path, ModeTopDown, 1, bufferSize);
    int32_t row = 0;
    for (;;) {
        ASSERT_TRUE(band.Status == 0 || band.Status == StatusMoreToCome) << "status " << band.Status << " at row " << row;
        ASSERT_EQ(s.Width, band.Width());
        ASSERT_EQ(-1, FirstWrongRow(s, band, row)) << "band from row " << row;
        row += band.Height();
        if (band.Status == 0) break;
        band = ReadNextBand(bufferSize);
    }
    EXPECT_EQ(s.Height, row);
}

// Every Reduction-th pixel of every Reduction-th row, 1-bit pixels packed
// from the most significant bit.
void ExpectReducedReadBack(const PatternShape& s, const std::string& path) {
    ASSERT_EQ(1, s.BitCount);
    ReadOutcome read = ReadTiff(path, ModeTopDown, s.Reduction);
    ASSERT_EQ(0u, read.Status);
    const int32_t width = (s.Width - 1) / s.Reduction + 1, rows = (s.Height - 1) / s.Reduction + 1;
    ASSERT_EQ(width, read.Width());
    ASSERT_EQ(rows, read.Height());
    const size_t stride = static_cast<size_t>(BitmapRowStride(1, static_cast<uint64_t>(width)));
    for (int32_t y = 0; y < rows; y++) {
        const uint8_t* row = read.Bits.data() + stride * static_cast<size_t>(rows - 1 - y);
        for (int32_t x = 0; x < width; x++) {
            uint64_t source = static_cast<uint64_t>(x) * static_cast<uint64_t>(s.Reduction);
            uint8_t byte = PatternByte(static_cast<uint32_t>(source / 8), uint32_t(y * s.Reduction));
            int want = (byte >> (7 - source % 8)) & 1;
            int got = (row[x / 8] >> (7 - x % 8)) & 1;
            ASSERT_EQ(want, got) << "pixel " << x << " of row " << y;
        }
    }
}

const PatternShape kShapes[] = {
    // 8,100 bytes a row: one row a strip.
    {"24 bits, 2,700 x 17,000, LZW", 24, 2700, 17000, 1, 1},
    // 4,097 bytes a row, one row a strip: the most strips the writer writes.
    {"8 bits, 4,097 x 65,535, LZW", 8, 4097, 65535, 1, 1},
    // The widest row: 2^31 - 1 pixels, 256 MiB, in one strip.
    {"1 bit, 2,147,483,647 x 2, LZW", 1, 2147483647, 2, 1, 1000},
};

}  // namespace

TEST(StoreRoundTripExtremes, LargestShapesReadBackIdentical) {
    for (const PatternShape& s : kShapes) {
        SCOPED_TRACE(s.Name);
        std::string path = TempPath("round-trip-extreme.tif");
        ASSERT_EQ(0u, StorePattern(s, path));
        if (s.Reduction == 1) {
            ExpectBandsReadBack(s, path);
        } else {
            ExpectReducedReadBack(s, path);
        }
        std::remove(path.c_str());
    }
}

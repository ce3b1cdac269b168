// The largest shapes StoreTIFF takes read back identical: the most strips
// (65,535, one row each), a long image of 17,000 strips, and the widest row.
// Stored in parts and read back in bands (or sub-sampled, for the row of
// 2^31 - 1 pixels), so that no buffer holds more than a few megabytes beyond
// the one row that must.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "api_binding.h"
#include "read_call.h"
#include "temp_dir.h"

namespace {

// Byte i of image row y (counted from the top): the row's number in its first
// four bytes, then runs of 1,024 equal bytes that LZW packs tightly, so that a
// strip read in another's place or a row out of order shows.
uint8_t PatternByte(uint32_t i, uint32_t y) {
    if (i < 4) return static_cast<uint8_t>(y >> (8 * i));
    return static_cast<uint8_t>((i >> 10) * 37 + y);
}

struct Shape {
    const char* Name;
    uint16_t BitCount;
    int32_t Width;
    int32_t Height;
    uint32_t Mode;       // 0 uncompressed, 1 LZW
    int32_t Reduction;  // 1: band read of every row; else a reduced read
};

constexpr size_t PartBytes = 8u << 20;

int64_t RowBytes(const Shape& s) { return (static_cast<int64_t>(s.BitCount) * s.Width + 7) / 8; }
int64_t Stride(const Shape& s) { return (static_cast<int64_t>(s.BitCount) * s.Width + 31) / 32 * 4; }

std::vector<uint8_t> Header(const Shape& s, int32_t rows) {
    std::vector<uint8_t> h(40 + 4 * PaletteEntries(s.BitCount), 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; k++) h[at + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(s.Width));
    put32(8, static_cast<uint32_t>(rows));
    h[12] = 1;
    h[14] = static_cast<uint8_t>(s.BitCount);
    put32(24, 2835);
    put32(28, 2835);
    for (uint32_t i = 0; i < PaletteEntries(s.BitCount); i++) {
        for (int k = 0; k < 3; k++) h[40 + 4 * i + k] = static_cast<uint8_t>(i);
    }
    return h;
}

// Rows [first, first + count) as a bottom-up bitmap, pads 0.
std::vector<uint8_t> PartBits(const Shape& s, int32_t first, int32_t count) {
    const size_t stride = static_cast<size_t>(Stride(s)), rowBytes = static_cast<size_t>(RowBytes(s));
    std::vector<uint8_t> bits(stride * static_cast<size_t>(count), 0);
    for (int32_t r = 0; r < count; r++) {
        uint8_t* row = bits.data() + stride * static_cast<size_t>(count - 1 - r);
        for (size_t i = 0; i < rowBytes; i++) row[i] = PatternByte(static_cast<uint32_t>(i), uint32_t(first + r));
    }
    return bits;
}

void StoreInParts(const Shape& s, const std::string& path) {
    const int32_t partRows = static_cast<int32_t>(std::max<int64_t>(1, int64_t(PartBytes) / Stride(s)));
    for (int32_t first = 0; first < s.Height; first += partRows) {
        const int32_t rows = std::min(partRows, s.Height - first);
        const bool last = first + rows == s.Height;
        std::vector<uint8_t> header = Header(s, rows), bits = PartBits(s, first, rows);
        uint32_t status = Api().Store(path.c_str(), last ? s.Mode : s.Mode + 100, TIFFExtraInfo{}, header.data(),
                                      bits.data(), nullptr);
        ASSERT_EQ(last ? 0u : 100u, status) << "part from row " << first;
    }
}

// The first row of a band that differs from the pattern, or -1.
int32_t FirstWrongRow(const Shape& s, const ReadOutcome& band, int32_t firstRow) {
    const size_t stride = static_cast<size_t>(Stride(s)), rowBytes = static_cast<size_t>(RowBytes(s));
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

void ExpectBandsReadBack(const Shape& s, const std::string& path) {
    const int32_t bandRows = static_cast<int32_t>(std::max<int64_t>(1, int64_t(PartBytes) / Stride(s)));
    const int32_t bufferSize = static_cast<int32_t>(bandRows * Stride(s));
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
void ExpectReducedReadBack(const Shape& s, const std::string& path) {
    ASSERT_EQ(1, s.BitCount);
    ReadOutcome read = ReadTiff(path, ModeTopDown, s.Reduction);
    ASSERT_EQ(0u, read.Status);
    const int32_t width = (s.Width - 1) / s.Reduction + 1, rows = (s.Height - 1) / s.Reduction + 1;
    ASSERT_EQ(width, read.Width());
    ASSERT_EQ(rows, read.Height());
    const size_t stride = (static_cast<size_t>(width) + 31) / 32 * 4;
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

const Shape kShapes[] = {
    // 8,100 bytes a row: one row a strip.
    {"24 bits, 2,700 x 17,000, LZW", 24, 2700, 17000, 1, 1},
    // 4,097 bytes a row, one row a strip: the most strips the writer writes.
    {"8 bits, 4,097 x 65,535, LZW", 8, 4097, 65535, 1, 1},
    // The widest row: 2^31 - 1 pixels, 256 MiB, in one strip.
    {"1 bit, 2,147,483,647 x 2, LZW", 1, 2147483647, 2, 1, 1000},
};

}  // namespace

TEST(StoreRoundTripExtremes, LargestShapesReadBackIdentical) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.Name);
        std::string path = TempPath("round-trip-extreme.tif");
        StoreInParts(s, path);
        if (testing::Test::HasFatalFailure()) return;
        if (s.Reduction == 1) {
            ExpectBandsReadBack(s, path);
        } else {
            ExpectReducedReadBack(s, path);
        }
        std::remove(path.c_str());
    }
}

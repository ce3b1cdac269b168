// Bottom-up bands that start inside one large strip (the writer's layout
// when rows pass 8 KiB): each band starts from the decoder state noted where
// it begins, or from its offset when uncompressed, and must deliver exactly
// the rows of a whole read. Bands from one row to many, strips long enough
// for several LZW Clear codes and for strings that run across rows, and more
// bands than the reader keeps notes for.
#include <gtest/gtest.h>

#include <random>

#include "api_binding.h"
#include "compressed_tiff.h"
#include "packbits_encoder.h"
#include "lzw_stream_builder.h"
#include "read_call.h"
#include "temp_dir.h"

namespace {

// Rows of runs and noise: long LZW strings and PackBits runs that cross row
// ends, and enough distinct data for the LZW table to fill and clear.
std::vector<std::vector<uint8_t>> RunsAndNoise(const TestImage& image) {
    std::mt19937 rng(image.Seed);
    std::vector<std::vector<uint8_t>> rows(image.Length, std::vector<uint8_t>(image.FileRowBytes()));
    uint8_t value = 0;
    uint32_t left = 0;
    for (auto& row : rows) {
        for (auto& b : row) {
            if (left == 0) {
                left = rng() % 3 == 0 ? 1 + rng() % 200 : 1;
                value = static_cast<uint8_t>(rng());
            }
            b = left > 1 ? value : static_cast<uint8_t>(rng() % 7);
            left--;
        }
    }
    return rows;
}

std::string WriteOneStrip(const TestImage& image, uint16_t compression, const std::vector<std::vector<uint8_t>>& rows,
                          const std::string& name) {
    if (compression == CompressionNone) return UncompressedTiff(image, rows).Write(TempPath(name));
    std::vector<std::vector<uint8_t>> strips = StripsOfRows(image, rows);
    for (auto& s : strips) s = compression == CompressionLzw ? LzwEncode(s) : PackBitsEncode(s);
    return CompressedTiff(image, compression, strips).Write(TempPath(name));
}

// The whole bitmap from bottom-up bands of bandRows rows each.
std::vector<uint8_t> FromBottomUpBands(const std::string& path, int32_t stride, int32_t bandRows, uint32_t* calls) {
    std::vector<uint8_t> whole;
    ReadOutcome band = ReadTiff(path, ModeBottomUp, 1, stride * bandRows);
    *calls = 1;
    for (;;) {
        if (band.Status != StatusOk && band.Status != StatusMoreToCome) {
            ADD_FAILURE() << "status " << band.Status << " at call " << *calls;
            CloseReadSide();
            return {};
        }
        // Bands come bottom-up: each goes before the rows already read.
        band.Bits.resize(static_cast<size_t>(stride) * static_cast<size_t>(band.Height()));
        whole.insert(whole.end(), band.Bits.begin(), band.Bits.end());
        if (band.Status == StatusOk) return whole;
        band = ReadNextBand(stride * bandRows);
        ++*calls;
    }
}

TEST(BandStarts, BottomUpBandsInsideOneStripEqualTheWholeRead) {
    struct Case {
        uint16_t Compression;
        uint32_t Width, Length, Bits;
        int32_t BandRows;
    } cases[] = {
        {CompressionLzw, 301, 400, 8, 1},     {CompressionLzw, 301, 400, 8, 7},
        {CompressionLzw, 97, 300, 24, 3},      {CompressionLzw, 33, 500, 1, 2},
        {CompressionLzw, 16, 9000, 8, 1},      // more bands than notes: one note per few bands
        {CompressionPackBits, 301, 400, 8, 1}, {CompressionPackBits, 97, 300, 24, 5},
        {CompressionPackBits, 16, 9000, 8, 1}, {CompressionNone, 301, 400, 8, 3},
        {CompressionNone, 33, 500, 4, 1},
    };
    for (const Case& c : cases) {
        TestImage image;
        image.Width = c.Width;
        image.Length = c.Length;
        image.PixelBits = c.Bits;
        image.Seed = c.Width + c.Length;
        std::vector<std::vector<uint8_t>> rows = RunsAndNoise(image);
        std::string path = WriteOneStrip(image, c.Compression, rows, "one-strip.tif");
        ReadOutcome whole = ReadTiff(path, ModeTopDown);
        ASSERT_EQ(StatusOk, whole.Status);
        ASSERT_EQ(ExpectedBitmap(image, rows), whole.Bits) << "whole read, compression " << c.Compression;
        int32_t stride = static_cast<int32_t>(BitmapStride(image));
        uint32_t calls = 0;
        EXPECT_EQ(whole.Bits, FromBottomUpBands(path, stride, c.BandRows, &calls))
            << "compression " << c.Compression << ", " << c.Width << " x " << c.Length << ", bands of "
            << c.BandRows;
        EXPECT_EQ((c.Length + c.BandRows - 1) / c.BandRows, calls);
    }
}

// A band read left part-way and a new one of the same file: the notes of
// the first never serve the second.
TEST(BandStarts, NotesDoNotOutliveTheirRead) {
    TestImage image;
    image.Width = 200;
    image.Length = 300;
    std::vector<std::vector<uint8_t>> rows = RunsAndNoise(image);
    std::vector<std::vector<uint8_t>> other = rows;
    std::swap(other[10], other[250]);
    std::string a = WriteOneStrip(image, CompressionLzw, rows, "notes-a.tif");
    std::string b = WriteOneStrip(image, CompressionLzw, other, "notes-b.tif");
    int32_t stride = static_cast<int32_t>(BitmapStride(image));
    EXPECT_EQ(StatusMoreToCome, ReadTiff(a, ModeBottomUp, 1, stride * 4).Status);
    EXPECT_EQ(StatusMoreToCome, ReadNextBand(stride * 4).Status);
    EXPECT_EQ(0u, CloseReadSide());
    uint32_t calls = 0;
    EXPECT_EQ(ExpectedBitmap(image, other), FromBottomUpBands(b, stride, 4, &calls));
}

}  // namespace

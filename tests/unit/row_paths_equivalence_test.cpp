// Rows delivered in whole bytes, straight from the strip buffer (uncompressed
// RGB) or tile by tile must equal rows delivered pixel by pixel through the
// bit source: every depth and compression, with reductions, windows and band
// starts inside strips; rows that span several pieces and strip-buffer loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "bitmap_expect.h"
#include "bitmap_stride.h"
#include "lzw_stream_builder.h"
#include "packbits_encoder.h"
#include "read/row_fast_paths.h"
#include "path_equivalence.h"
#include "temp_dir.h"
#include "tiled_tiff.h"
#include "vortiff.h"

namespace {

// The uncompressed file of `image`, re-encoded strip by strip.
std::string EncodedFile(const TestImage& image, const std::vector<std::vector<uint8_t>>& rows, uint16_t compression) {
    TiffBuilder b(image.Order);
    uint32_t rps = image.RowsPerStrip ? image.RowsPerStrip : image.Length;
    std::vector<std::vector<uint8_t>> strips;
    for (uint32_t r = 0; r < image.Length; r += rps) {
        std::vector<uint8_t> strip;
        for (uint32_t i = r; i < std::min(image.Length, r + rps); i++) strip.insert(strip.end(), rows[i].begin(), rows[i].end());
        strips.push_back(compression == CompressionLzw        ? LzwEncode(strip)
                         : compression == CompressionPackBits ? PackBitsEncode(strip)
                                                              : strip);
    }
    b.Tag(TagImageWidth, TypeLong, {image.Width}).Tag(TagImageLength, TypeLong, {image.Length});
    b.Tag(TagCompression, TypeShort, {compression});
    TagPixelLayout(b, image.PixelBits);
    b.Strips(strips).Tag(TagRowsPerStrip, TypeLong, {rps});
    return b.Write(TempPath("paths-" + std::to_string(compression) + ".tif"));
}

struct Call {
    uint32_t Mode;
    int32_t Reduction, Size;
    uint32_t X0, Y0, X1, Y1;
};

// Every call read from `fast` with every path on and from `plain` pixel by
// pixel: the same status and the same bytes, those a read leaves alone too.
void ExpectPlainEqual(const std::string& fast, const std::string& plain, const std::vector<Call>& calls,
                      const std::string& what) {
    for (const Call& c : calls) {
        const uint32_t window[4] = {c.X0, c.Y0, c.X1, c.Y1};
        BandedRead got = ReadInBands(fast, c.Mode, c.Reduction, c.Size, window);
        WholeByteRowsDisabled = true;
        BandedRead want = ReadInBands(plain, c.Mode, c.Reduction, c.Size, window);
        WholeByteRowsDisabled = false;
        const std::string call = what + ", mode " + std::to_string(c.Mode) + ", reduction " +
                                 std::to_string(c.Reduction) + ", window " + std::to_string(c.X0) + ".." +
                                 std::to_string(c.X1);
        ASSERT_EQ(StatusOk, want.Status) << call;
        EXPECT_EQ(want.Status, got.Status) << call;
        EXPECT_EQ(want.Bits, got.Bits) << call;
    }
}

// Whole reads, reduced ones, bands both ways, windows inside the image and
// past its edge, and a window over the middle third, which starts off a
// byte boundary and, in wide rows, crosses pieces of the row.
std::vector<Call> CallsFor(uint32_t bits, uint32_t width, uint32_t length) {
    const int32_t stride = static_cast<int32_t>(BitmapRowStride(bits, width));
    const int32_t whole = std::max(stride * static_cast<int32_t>(length), 1 << 16);
    const uint32_t x0 = width / 3, x1 = width * 2 / 3 + 1;
    return {
        {ModeTopDown, 1, stride * static_cast<int32_t>(length), 0, 0, 0, 0},
        {ModeTopDown, 2, whole, 0, 0, 0, 0},
        {ModeTopDown, 3, whole, 0, 0, 0, 0},
        {ModeTopDown, 7, whole, 0, 0, 0, 0},
        {ModeBottomUp, 1, stride * 2, 0, 0, 0, 0},
        {ModeTopDown, 1, stride * 3, 0, 0, 0, 0},
        {ModeWindow, 1, whole, 1, 2, 3, 6},
        {ModeWindow, 1, whole, 0, 5, 100, 100},
        {ModeWindow, 1, whole, x0, 1, x1, length - 1},
    };
}

// Small rows, and rows wider than a piece of the whole-byte paths (3,072
// bytes) and than the strip buffer (uncompressed RGB), so that picks resume
// mid-row with the column counter where the last piece left it.
struct Kind {
    uint32_t Bits, Width, Length, RowsPerStrip;
};
const Kind kKinds[] = {{1, 13, 9, 4},     {4, 7, 10, 3},    {8, 33, 12, 5},     {24, 11, 8, 3},   {32, 5, 9, 4},
                       {1, 25003, 6, 4}, {4, 6201, 6, 4}, {8, 3500, 7, 3}, {24, 1501, 7, 4}, {32, 1001, 6, 4}};

TEST(RowPathsEquivalence, WholeBytesEqualPixelByPixel) {
    for (const Kind& k : kKinds) {
        TestImage image{k.Width, k.Length, k.Bits, k.RowsPerStrip, k.Bits * 31, ByteOrder::Little};
        auto rows = RandomRows(image);
        for (uint16_t compression : {CompressionNone, CompressionLzw, CompressionPackBits}) {
            std::string path = EncodedFile(image, rows, compression);
            ExpectPlainEqual(path, path, CallsFor(k.Bits, k.Width, k.Length),
                             std::to_string(k.Bits) + " bits, " + std::to_string(k.Width) + " wide, compression " +
                                 std::to_string(compression));
        }
    }
}

// Tiles place their part of each row at any column and reduction: the same
// rows in tiles must give what strips give pixel by pixel. Tiles of 5 x 3
// start off byte boundaries; 16 x 16 ones are read in one request each; rows
// of 256-pixel tiles are long enough to be taken one by one, straight into
// the bitmap where their pixels allow. Edge tiles everywhere.
TEST(RowPathsEquivalence, TilesEqualStripsPixelByPixel) {
    const TileShape shapes[] = {{5, 3}, {16, 16}, {256, 4}};
    for (uint32_t bits : {1u, 4u, 8u, 24u, 32u}) {
        TestImage image{301, 11, bits, 4, bits * 17, ByteOrder::Little};
        auto rows = RandomRows(image);
        std::string strips = UncompressedTiff(image, rows).Write(TempPath("tiles-plain.tif"));
        for (TileShape shape : shapes) {
            for (uint16_t compression : {CompressionNone, CompressionLzw, CompressionPackBits}) {
                shape.Compression = compression;
                std::string tiles = TiledTiff(image, rows, shape).Write(TempPath("tiles.tif"));
                ExpectPlainEqual(tiles, strips, CallsFor(bits, image.Width, image.Length),
                                 std::to_string(bits) + " bits, tiles " + std::to_string(shape.Width) + " x " +
                                     std::to_string(shape.Length) + ", compression " + std::to_string(compression));
            }
        }
    }
}

// The kinds that pass the sample stage: their delivered bytes, taken whole
// or through the stage's bit source pixel by pixel, must agree too.
struct StagedKind {
    const char* Name;
    uint16_t Photometric;
    uint32_t Bits, Samples, Planar, Width, Length, RowsPerStrip;
};

std::string StagedFile(const StagedKind& k, uint16_t compression) {
    const uint32_t perRow = k.Planar == 2 ? 1 : k.Samples;
    const size_t rowBytes = (static_cast<size_t>(k.Width) * perRow * k.Bits + 7) / 8;
    std::mt19937 random(k.Width * 7 + k.Bits);
    std::vector<std::vector<uint8_t>> strips;
    for (uint32_t plane = 0; plane < (k.Planar == 2 ? k.Samples : 1); plane++) {
        for (uint32_t r = 0; r < k.Length; r += k.RowsPerStrip) {
            std::vector<uint8_t> strip(rowBytes * std::min(k.RowsPerStrip, k.Length - r));
            for (uint8_t& v : strip) v = static_cast<uint8_t>(random() % 3 == 0 ? 0x55 : random());
            strips.push_back(compression == CompressionLzw        ? LzwEncode(strip)
                             : compression == CompressionPackBits ? PackBitsEncode(strip)
                                                                  : strip);
        }
    }
    TiffBuilder b(k.Bits == 16 ? ByteOrder::Big : ByteOrder::Little);
    b.Tag(TagImageWidth, TypeLong, {k.Width}).Tag(TagImageLength, TypeLong, {k.Length});
    b.Tag(TagCompression, TypeShort, {compression});
    b.Tag(TagBitsPerSample, TypeShort, std::vector<uint32_t>(k.Samples, k.Bits));
    b.Tag(TagPhotometric, TypeShort, {k.Photometric});
    b.Tag(TagSamplesPerPixel, TypeShort, {k.Samples}).Tag(TagPlanarConfiguration, TypeShort, {k.Planar});
    if (k.Photometric == PhotometricPalette) b.Tag(TagColorMap, TypeShort, std::vector<uint32_t>(3u << k.Bits, 0));
    b.Strips(strips).Tag(TagRowsPerStrip, TypeLong, {k.RowsPerStrip});
    return b.Write(TempPath(std::string("staged-") + k.Name + ".tif"));
}

TEST(RowPathsEquivalence, StagedKindsWholeBytesEqualPixelByPixel) {
    const StagedKind kinds[] = {
        {"grey2", 1, 2, 1, 1, 13, 9, 4},     {"palette2", 3, 2, 1, 1, 7, 6, 3},  {"grey16", 0, 16, 1, 1, 9, 7, 3},
        {"rgb16", 2, 16, 3, 1, 5, 8, 3},     {"grey-alpha8", 1, 8, 2, 1, 11, 7, 2}, {"rgba16", 2, 16, 4, 1, 6, 7, 2},
        {"rgb8-planes", 2, 8, 3, 2, 9, 8, 3}, {"cmyk16-planes", 5, 16, 4, 2, 5, 7, 4},
    };
    for (const StagedKind& k : kinds) {
        const uint32_t bits = k.Photometric == PhotometricRgb          ? 24
                              : k.Photometric == PhotometricSeparated ? 32
                              : k.Bits >= 8                           ? 8
                                                                      : 4;
        const int32_t band = static_cast<int32_t>(2 * BitmapRowStride(bits, k.Width));
        for (uint16_t compression : {CompressionNone, CompressionLzw, CompressionPackBits}) {
            std::string path = StagedFile(k, compression);
            const std::vector<Call> calls = {
                {ModeTopDown, 1, 1 << 16, 0, 0, 0, 0},  {ModeTopDown, 3, 1 << 16, 0, 0, 0, 0},
                {ModeBottomUp, 1, band, 0, 0, 0, 0},    {ModeTopDown, 1, band, 0, 0, 0, 0},
                {ModeWindow, 1, 1 << 16, 1, 2, 3, 6},   {ModeWindow, 1, 1 << 16, 0, 5, 100, 100},
            };
            ExpectPlainEqual(path, path, calls, std::string(k.Name) + ", compression " + std::to_string(compression));
        }
    }
}

}  // namespace

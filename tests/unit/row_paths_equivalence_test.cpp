// Rows delivered in whole bytes must equal rows delivered pixel by pixel
// through the bit source: every depth and compression, with reductions,
// windows and band starts inside strips.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "bitmap_expect.h"
#include "lzw_stream_builder.h"
#include "packbits_encoder.h"
#include "read/row_fast_paths.h"
#include "path_equivalence.h"
#include "temp_dir.h"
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
        strips.push_back(compression == 5 ? LzwEncode(strip) : compression == 32773 ? PackBitsEncode(strip) : strip);
    }
    b.Tag(256, TypeLong, {image.Width}).Tag(257, TypeLong, {image.Length}).Tag(259, TypeShort, {compression});
    TagPixelLayout(b, image.PixelBits);
    b.Strips(strips).Tag(278, TypeLong, {rps});
    return b.Write(TempPath("paths-" + std::to_string(compression) + ".tif"));
}

TEST(RowPathsEquivalence, WholeBytesEqualPixelByPixel) {
    struct Kind {
        uint32_t Bits, Width, Length, RowsPerStrip;
    } kinds[] = {{1, 13, 9, 4}, {4, 7, 10, 3}, {8, 33, 12, 5}, {24, 11, 8, 3}, {32, 5, 9, 4}};
    for (const Kind& k : kinds) {
        TestImage image{k.Width, k.Length, k.Bits, k.RowsPerStrip, k.Bits * 31, ByteOrder::Little};
        auto rows = RandomRows(image);
        for (uint16_t compression : {1, 5, 32773}) {
            std::string path = EncodedFile(image, rows, compression);
            int32_t stride = static_cast<int32_t>((k.Bits * k.Width + 31) / 32 * 4);
            struct Call {
                uint32_t Mode;
                int32_t Reduction, Size;
                uint32_t X0, Y0, X1, Y1;
            } calls[] = {
                {ModeTopDown, 1, stride * static_cast<int32_t>(k.Length), 0, 0, 0, 0},
                {ModeTopDown, 2, 1 << 16, 0, 0, 0, 0},
                {ModeTopDown, 3, 1 << 16, 0, 0, 0, 0},
                {ModeBottomUp, 1, stride * 2, 0, 0, 0, 0},
                {ModeTopDown, 1, stride * 3, 0, 0, 0, 0},
                {ModeWindow, 1, 1 << 16, 1, 2, 3, 6},
                {ModeWindow, 1, 1 << 16, 0, 5, 100, 100},
            };
            for (const Call& c : calls) {
                SetTIFFWindow(c.X0, c.Y0, c.X1, c.Y1);
                BandedRead fast = ReadInBands(path, c.Mode, c.Reduction, c.Size);
                WholeByteRowsDisabled = true;
                SetTIFFWindow(c.X0, c.Y0, c.X1, c.Y1);
                BandedRead slow = ReadInBands(path, c.Mode, c.Reduction, c.Size);
                WholeByteRowsDisabled = false;
                ASSERT_EQ(StatusOk, slow.Status) << k.Bits << " bits, compression " << compression;
                EXPECT_EQ(slow.Status, fast.Status);
                EXPECT_EQ(slow.Bits, fast.Bits) << k.Bits << " bits, compression " << compression << ", mode "
                                                << c.Mode << ", reduction " << c.Reduction;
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
            strips.push_back(compression == 5 ? LzwEncode(strip) : compression == 32773 ? PackBitsEncode(strip) : strip);
        }
    }
    TiffBuilder b(k.Bits == 16 ? ByteOrder::Big : ByteOrder::Little);
    b.Tag(256, TypeLong, {k.Width}).Tag(257, TypeLong, {k.Length}).Tag(259, TypeShort, {compression});
    b.Tag(258, TypeShort, std::vector<uint32_t>(k.Samples, k.Bits)).Tag(262, TypeShort, {k.Photometric});
    b.Tag(277, TypeShort, {k.Samples}).Tag(284, TypeShort, {k.Planar});
    if (k.Photometric == 3) b.Tag(320, TypeShort, std::vector<uint32_t>(3u << k.Bits, 0));
    b.Strips(strips).Tag(278, TypeLong, {k.RowsPerStrip});
    return b.Write(TempPath(std::string("staged-") + k.Name + ".tif"));
}

TEST(RowPathsEquivalence, StagedKindsWholeBytesEqualPixelByPixel) {
    const StagedKind kinds[] = {
        {"grey2", 1, 2, 1, 1, 13, 9, 4},     {"palette2", 3, 2, 1, 1, 7, 6, 3},  {"grey16", 0, 16, 1, 1, 9, 7, 3},
        {"rgb16", 2, 16, 3, 1, 5, 8, 3},     {"grey-alpha8", 1, 8, 2, 1, 11, 7, 2}, {"rgba16", 2, 16, 4, 1, 6, 7, 2},
        {"rgb8-planes", 2, 8, 3, 2, 9, 8, 3}, {"cmyk16-planes", 5, 16, 4, 2, 5, 7, 4},
    };
    for (const StagedKind& k : kinds) {
        const uint32_t bits = k.Photometric == 2 ? 24 : k.Photometric == 5 ? 32 : k.Bits >= 8 ? 8 : 4;
        const int32_t band = static_cast<int32_t>(2 * ((bits * k.Width + 31) / 32 * 4));
        for (uint16_t compression : {1, 5, 32773}) {
            std::string path = StagedFile(k, compression);
            struct Call {
                uint32_t Mode;
                int32_t Reduction, Size;
                uint32_t X0, Y0, X1, Y1;
            } calls[] = {
                {ModeTopDown, 1, 1 << 16, 0, 0, 0, 0},  {ModeTopDown, 3, 1 << 16, 0, 0, 0, 0},
                {ModeBottomUp, 1, band, 0, 0, 0, 0},    {ModeTopDown, 1, band, 0, 0, 0, 0},
                {ModeWindow, 1, 1 << 16, 1, 2, 3, 6},   {ModeWindow, 1, 1 << 16, 0, 5, 100, 100},
            };
            for (const Call& c : calls) {
                SetTIFFWindow(c.X0, c.Y0, c.X1, c.Y1);
                BandedRead fast = ReadInBands(path, c.Mode, c.Reduction, c.Size);
                WholeByteRowsDisabled = true;
                SetTIFFWindow(c.X0, c.Y0, c.X1, c.Y1);
                BandedRead slow = ReadInBands(path, c.Mode, c.Reduction, c.Size);
                WholeByteRowsDisabled = false;
                ASSERT_EQ(StatusOk, slow.Status) << k.Name << ", compression " << compression << ", mode " << c.Mode;
                EXPECT_EQ(slow.Status, fast.Status);
                EXPECT_EQ(slow.Bits, fast.Bits) << k.Name << ", compression " << compression << ", mode " << c.Mode
                                                << ", reduction " << c.Reduction;
            }
        }
    }
}

}  // namespace

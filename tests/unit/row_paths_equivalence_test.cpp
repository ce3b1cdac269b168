// Rows delivered in whole bytes must equal rows delivered pixel by pixel
// through the bit source: every depth and compression, with reductions,
// windows and band starts inside strips.
#include <gtest/gtest.h>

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

}  // namespace

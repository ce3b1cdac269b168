// PackBits strips of many kilobytes, whose runs are decoded straight out of
// the file layer's read-ahead block once the strip buffer is used up, must
// give exactly what the pixel-by-pixel path gives: noise (literal runs of
// 128), long and short runs, headers and runs cut by the ends of the strip
// buffer, of the block and of the file; both fill orders; a last strip whose
// bytes end early, one that reaches past the end of the file; whole reads,
// bands and a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bitmap_expect.h"
#include "bitmap_stride.h"
#include "packbits_encoder.h"
#include "read/row_fast_paths.h"
#include "path_equivalence.h"
#include "temp_dir.h"
#include "tiff_builder.h"
#include "vortiff.h"

namespace {

enum Layout { Contiguous, LastStripShort, LastStripPastTheEnd };

struct Kind {
    uint32_t Bits, Width, Length, RowsPerStrip;
};

// Strips of 15 to 120 KiB: several read-ahead blocks each, with the run
// boundaries falling at other offsets of the block in each kind.
const Kind kKinds[] = {
    {8, 3001, 40, 5},
    {24, 999, 30, 7},
    {32, 1503, 20, 20},
    {1, 8190, 64, 16},
};

// Rows of noise, of runs of every length up to a few hundred bytes, and of
// both mixed.
std::vector<std::vector<uint8_t>> MixedRows(const Kind& k) {
    std::mt19937 rng(k.Bits * 131 + k.Width);
    const size_t rowBytes = (static_cast<size_t>(k.Bits) * k.Width + 7) / 8;
    std::vector<std::vector<uint8_t>> rows(k.Length, std::vector<uint8_t>(rowBytes));
    for (uint32_t y = 0; y < k.Length; y++) {
        auto& row = rows[y];
        for (size_t i = 0; i < rowBytes;) {
            size_t run = y % 3 == 0 ? 1 : 1 + rng() % (y % 3 == 1 ? 300 : 6);
            uint8_t v = static_cast<uint8_t>(rng());
            for (size_t j = 0; j < run && i < rowBytes; j++, i++) row[i] = run == 1 ? static_cast<uint8_t>(rng()) : v;
        }
    }
    return rows;
}

uint8_t Reversed(uint8_t b) {
    uint8_t r = 0;
    for (int i = 0; i < 8; i++) r = static_cast<uint8_t>(r | (((b >> i) & 1) << (7 - i)));
    return r;
}

std::string MakeFile(const Kind& k, Layout layout, uint16_t fillOrder) {
    auto rows = MixedRows(k);
    std::vector<std::vector<uint8_t>> strips;
    for (uint32_t r = 0; r < k.Length; r += k.RowsPerStrip) {
        std::vector<uint8_t> raw;
        for (uint32_t i = r; i < std::min(k.Length, r + k.RowsPerStrip); i++) {
            raw.insert(raw.end(), rows[i].begin(), rows[i].end());
        }
        strips.push_back(PackBitsEncode(raw));
    }
    if (layout == LastStripShort) strips.back().resize(strips.back().size() / 2);
    // The file then ends inside the last strip's rows.
    if (layout == LastStripPastTheEnd) strips.back().resize(strips.back().size() * 2 / 3);
    if (fillOrder == 2) {
        for (auto& s : strips) std::transform(s.begin(), s.end(), s.begin(), Reversed);
    }
    TiffBuilder b;
    b.Tag(TagImageWidth, TypeLong, {k.Width}).Tag(TagImageLength, TypeLong, {k.Length});
    b.Tag(TagCompression, TypeShort, {CompressionPackBits});
    b.Tag(TagFillOrder, TypeShort, {fillOrder});
    TagPixelLayout(b, k.Bits);
    b.Tag(TagRowsPerStrip, TypeLong, {k.RowsPerStrip});
    if (layout == LastStripPastTheEnd) {
        StripsPastTheEnd(b, strips);
    } else {
        b.Strips(strips);
    }
    return b.Write(TempPath("packbits_blocks.tif"));
}

TEST(PackBitsBlockEdges, RunsTakenInPlaceEqualPixelByPixel) {
    for (const Kind& k : kKinds) {
        const int32_t stride = static_cast<int32_t>(BitmapRowStride(k.Bits, k.Width));
        const int32_t whole = stride * static_cast<int32_t>(k.Length);
        struct Call {
            uint32_t Mode;
            int32_t Size;
            bool Window;
        } calls[] = {
            {ModeTopDown, whole, false},
            {ModeBottomUp, stride * 7, false},
            {ModeWindow, whole, true},
        };
        for (Layout layout : {Contiguous, LastStripShort, LastStripPastTheEnd}) {
            for (uint16_t fillOrder : {1, 2}) {
                std::string path = MakeFile(k, layout, fillOrder);
                for (const Call& c : calls) {
                    SCOPED_TRACE(std::to_string(k.Bits) + " bits, width " + std::to_string(k.Width) + ", layout " +
                                 std::to_string(layout) + ", fill order " + std::to_string(fillOrder) + ", mode " +
                                 std::to_string(c.Mode));
                    const uint32_t inside[4] = {5, 3, k.Width - 2, k.Length - 2};
                    const uint32_t* window = c.Window ? inside : nullptr;
                    BandedRead fast = ReadInBands(path, c.Mode, 1, c.Size, window);
                    WholeByteRowsDisabled = true;
                    BandedRead slow = ReadInBands(path, c.Mode, 1, c.Size, window);
                    WholeByteRowsDisabled = false;
                    EXPECT_EQ(slow.Status, fast.Status);
                    if (layout == Contiguous) {
                        ASSERT_EQ(StatusOk, slow.Status);
                    } else if (!c.Window) {
                        EXPECT_NE(StatusOk, slow.Status);  // the window may end above the cut
                    }
                    if (slow.Status == StatusOk) {
                        EXPECT_TRUE(slow.Bits == fast.Bits);
                    }
                }
            }
        }
    }
}

}  // namespace

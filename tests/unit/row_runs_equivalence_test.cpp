// Uncompressed rows read straight into the bitmap, many rows per read, must
// give exactly what the byte stream gives row by row: rows long enough for a
// scattered read, short rows without padding read as one piece and put in
// order, padded short rows through the read-ahead; both fill orders; strips
// that follow one another, strips with bytes to spare, a last strip that ends
// early or reaches past the end of the file; whole reads, bands both ways and
// a full-width window that starts inside a strip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap_expect.h"
#include "bitmap_stride.h"
#include "read/row_fast_paths.h"
#include "path_equivalence.h"
#include "temp_dir.h"
#include "tiff_builder.h"
#include "vortiff.h"

namespace {

enum Layout { Contiguous, SpareBytes, LastStripShort, LastStripPastTheEnd };

struct Kind {
    uint32_t Bits, Width, Length, RowsPerStrip;
};

// Files large enough (over 32 KiB) that reads bypass the read-ahead block.
const Kind kKinds[] = {
    {1, 4096, 80, 16},   // 512-byte rows, no padding: one piece, put in order
    {4, 1023, 100, 30},  // the same with pad bits in each last byte
    {8, 1001, 60, 9},    // short padded rows: through the block
    {8, 2050, 40, 7},    // rows long enough for a scattered read
    {24, 1000, 30, 4},   // RGB: swapped after the read
    {32, 600, 30, 30},   // one strip
};

std::string MakeFile(const Kind& k, Layout layout, uint16_t fillOrder) {
    TestImage image{k.Width, k.Length, k.Bits, k.RowsPerStrip, k.Bits * 7 + k.Width, ByteOrder::Little};
    auto rows = RandomRows(image);
    std::vector<std::vector<uint8_t>> strips;
    for (uint32_t r = 0; r < k.Length; r += k.RowsPerStrip) {
        std::vector<uint8_t> strip;
        for (uint32_t i = r; i < std::min(k.Length, r + k.RowsPerStrip); i++) {
            strip.insert(strip.end(), rows[i].begin(), rows[i].end());
        }
        if (layout == SpareBytes) strip.insert(strip.end(), 5, 0xA5);
        strips.push_back(strip);
    }
    if (layout == LastStripShort) strips.back().resize(strips.back().size() - image.FileRowBytes() - 10);
    // The file then ends inside the last strip's rows.
    if (layout == LastStripPastTheEnd) strips.back().resize(image.FileRowBytes() + 10);
    TiffBuilder b;
    b.Tag(TagImageWidth, TypeLong, {k.Width}).Tag(TagImageLength, TypeLong, {k.Length});
    b.Tag(TagFillOrder, TypeShort, {fillOrder});
    TagPixelLayout(b, k.Bits);
    b.Tag(TagRowsPerStrip, TypeLong, {k.RowsPerStrip});
    if (layout == LastStripPastTheEnd) {
        StripsPastTheEnd(b, strips);
    } else {
        b.Strips(strips);
    }
    return b.Write(TempPath("runs.tif"));
}

TEST(RowRunsEquivalence, RowsReadStraightEqualRowsTakenOneByOne) {
    for (const Kind& k : kKinds) {
        const int32_t stride = static_cast<int32_t>(BitmapRowStride(k.Bits, k.Width));
        const int32_t whole = stride * static_cast<int32_t>(k.Length);
        struct Call {
            uint32_t Mode;
            int32_t Size;
            bool Window;
        } calls[] = {
            {ModeTopDown, whole, false},  {ModeBottomUp, whole, false}, {ModeTopDown, stride * 7, false},
            {ModeBottomUp, stride * 5, false}, {ModeWindow, whole, true},
        };
        for (Layout layout : {Contiguous, SpareBytes, LastStripShort, LastStripPastTheEnd}) {
            for (uint16_t fillOrder : {1, 2}) {
                std::string path = MakeFile(k, layout, fillOrder);
                for (const Call& c : calls) {
                    SCOPED_TRACE(std::to_string(k.Bits) + " bits, width " + std::to_string(k.Width) + ", layout " +
                                 std::to_string(layout) + ", fill order " + std::to_string(fillOrder) + ", mode " +
                                 std::to_string(c.Mode) + ", size " + std::to_string(c.Size));
                    const uint32_t rowsInside[4] = {0, 3, k.Width - 1, k.Length - 2};
                    const uint32_t* window = c.Window ? rowsInside : nullptr;
                    BandedRead fast = ReadInBands(path, c.Mode, 1, c.Size, window);
                    // Against the one-row byte paths: every byte, also where a
                    // read ends inside a row.
                    RowRunsDisabled = true;
                    BandedRead rowByRow = ReadInBands(path, c.Mode, 1, c.Size, window);
                    RowRunsDisabled = false;
                    EXPECT_EQ(rowByRow.Status, fast.Status);
                    EXPECT_TRUE(rowByRow.Bits == fast.Bits);
                    // Against pixel by pixel, for the reads that succeed.
                    WholeByteRowsDisabled = true;
                    BandedRead slow = ReadInBands(path, c.Mode, 1, c.Size, window);
                    WholeByteRowsDisabled = false;
                    EXPECT_EQ(slow.Status, fast.Status);
                    if (layout == Contiguous || layout == SpareBytes) {
                        ASSERT_EQ(StatusOk, slow.Status);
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

// Pixels as the bitmap rules place them: bottom-up, padded with zeros to 4
// bytes, BGR for RGB, inks as stored, sub-sampled, windowed, in bands.
#include <gtest/gtest.h>

#include "api_binding.h"
#include "bitmap_expect.h"
#include "read_call.h"
#include "temp_dir.h"

namespace {

std::string WriteImage(const TestImage& image, const std::vector<std::vector<uint8_t>>& rows, const char* name) {
    return UncompressedTiff(image, rows).Write(TempPath(name));
}

TEST(ReadPixels, WorkedRowLayouts) {
    struct Case {
        const char* Name;
        uint32_t Bits, Width;
        std::vector<std::vector<uint8_t>> Rows;
        std::vector<uint8_t> Want;
    } cases[] = {
        {"8-bit 3 x 2: rows bottom-up, one zero pad byte", 8, 3, {{1, 2, 3}, {4, 5, 6}}, {4, 5, 6, 0, 1, 2, 3, 0}},
        {"4-bit pixels 1, 2, 3", 4, 3, {{0x12, 0x3F}}, {0x12, 0x30, 0, 0}},
        {"1-bit 10 wide drops 6 pad bits", 1, 10, {{0xA5, 0xFF}}, {0xA5, 0xC0, 0, 0}},
        {"24-bit RGB becomes BGR", 24, 1, {{0x10, 0x20, 0x30}}, {0x30, 0x20, 0x10, 0}},
        {"32-bit inks stay in file order", 32, 1, {{1, 2, 3, 4}}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        TestImage image;
        image.PixelBits = c.Bits;
        image.Width = c.Width;
        image.Length = static_cast<uint32_t>(c.Rows.size());
        ReadOutcome r = ReadTiff(WriteImage(image, c.Rows, "layout.tif"));
        ASSERT_EQ(StatusOk, r.Status) << c.Name;
        EXPECT_EQ(c.Want, r.Bits) << c.Name;
    }
}

TEST(ReadPixels, ColourTableFromTheMapsHighBytes) {
    TiffBuilder b;
    b.Tag(TagImageWidth, TypeLong, {1}).Tag(TagImageLength, TypeLong, {1}).Tag(TagBitsPerSample, TypeShort, {1});
    b.Tag(TagPhotometric, TypeShort, {PhotometricPalette});
    b.Tag(TagColorMap, TypeShort, {0x1100, 0x22FF, 0x3300, 0x4400, 0x5500, 0x6600});
    b.Strips({{0x80}});
    ReadOutcome r = ReadTiff(b.Write(TempPath("map.tif")));
    ASSERT_EQ(StatusOk, r.Status);
    std::vector<uint8_t> table(r.Header.begin() + 40, r.Header.end());
    EXPECT_EQ((std::vector<uint8_t>{0x55, 0x33, 0x11, 0, 0x66, 0x44, 0x22, 0}), table);
}

TEST(ReadPixels, BilevelMapsFollowThePhotometric) {
    for (uint32_t photometric : {0u, 1u}) {
        TiffBuilder b;
        b.Tag(TagImageWidth, TypeLong, {2}).Tag(TagImageLength, TypeLong, {1});
        b.Tag(TagPhotometric, TypeShort, {photometric}).Tag(TagSamplesPerPixel, TypeShort, {1});
        b.Strips({{0x40}});
        ReadOutcome r = ReadTiff(b.Write(TempPath("bilevel.tif")));
        ASSERT_EQ(StatusOk, r.Status);
        uint8_t zero = photometric == PhotometricWhiteIsZero ? 255 : 0;
        std::vector<uint8_t> want = {zero, zero, zero, 0, static_cast<uint8_t>(255 - zero),
                                     static_cast<uint8_t>(255 - zero), static_cast<uint8_t>(255 - zero), 0};
        EXPECT_EQ(want, std::vector<uint8_t>(r.Header.begin() + 40, r.Header.end()));
        EXPECT_EQ((std::vector<uint8_t>{0x40, 0, 0, 0}), r.Bits);
    }
}

struct Kind {
    uint32_t Bits, Width, Length, RowsPerStrip;
};

const Kind kKinds[] = {{1, 33, 9, 4}, {4, 10, 7, 1}, {8, 1001, 5, 2}, {24, 33, 9, 4},
                       {24, 1001, 3, 1}, {32, 3, 11, 5}, {8, 1, 20, 3},  {1, 1, 5, 0}};

TEST(ReadPixels, WholeImageBothModesBothByteOrders) {
    for (const Kind& k : kKinds) {
        for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
            TestImage image{k.Width, k.Length, k.Bits, k.RowsPerStrip, 7, order};
            auto rows = RandomRows(image);
            std::string path = WriteImage(image, rows, "whole.tif");
            for (uint32_t mode : {ModeTopDown, ModeBottomUp}) {
                ReadOutcome r = ReadTiff(path, mode);
                ASSERT_EQ(StatusOk, r.Status);
                EXPECT_EQ(ExpectedBitmap(image, rows), r.Bits) << k.Bits << " bits " << k.Width << " wide";
                EXPECT_EQ(static_cast<int32_t>(k.Length), r.Height());
            }
        }
    }
}

TEST(ReadPixels, ReductionKeepsEveryRthRowAndColumn) {
    for (const Kind& k : kKinds) {
        TestImage image{k.Width, k.Length, k.Bits, k.RowsPerStrip, 3, ByteOrder::Little};
        auto rows = RandomRows(image);
        std::string path = WriteImage(image, rows, "reduce.tif");
        for (uint32_t r : {2u, 3u, 7u, 1000u}) {
            ReadOutcome got = ReadTiff(path, ModeTopDown, static_cast<int32_t>(r));
            ASSERT_EQ(StatusOk, got.Status);
            EXPECT_EQ(ExpectedBitmap(image, rows, r), got.Bits) << k.Bits << " bits, reduction " << r;
        }
    }
}

TEST(ReadPixels, WindowsEqualTheCrop) {
    struct Window {
        uint32_t X0, Y0, X1, Y1;
    } windows[] = {{2, 1, 4, 3}, {0, 0, 0, 0}, {1, 2, 65535, 65535}, {5, 0, 5, 100}};
    for (const Kind& k : kKinds) {
        TestImage image{k.Width, k.Length, k.Bits, k.RowsPerStrip, 5, ByteOrder::Big};
        auto rows = RandomRows(image);
        std::string path = WriteImage(image, rows, "window.tif");
        for (const Window& w : windows) {
            if (w.X0 >= k.Width || w.Y0 >= k.Length) continue;
            Api().SetWindow(w.X0, w.Y0, w.X1, w.Y1);
            std::vector<uint8_t> want = ExpectedBitmap(image, rows, 1, w.Y0, w.Y1, w.X0, w.X1);
            ReadOutcome got = ReadTiff(path, ModeWindow, 1, static_cast<int32_t>(want.size()));
            ASSERT_EQ(StatusOk, got.Status);
            EXPECT_EQ(want, got.Bits) << k.Bits << " bits, window from " << w.X0 << "," << w.Y0;
        }
    }
}

// 100 rows of RowStride 400 through a 12,000-byte buffer.
struct BandCase {
    uint32_t Mode, RowsPerStrip;
    std::vector<std::pair<uint32_t, uint32_t>> Bands;  // first and last image row of each call
};

TEST(ReadPixels, WorkedBandSequences) {
    const BandCase cases[] = {
        {ModeTopDown, 8, {{0, 29}, {30, 59}, {60, 89}, {90, 99}}},
        {ModeBottomUp, 8, {{96, 99}, {72, 95}, {48, 71}, {24, 47}, {0, 23}}},
        {ModeBottomUp, 50, {{90, 99}, {60, 89}, {30, 59}, {0, 29}}},
        {ModeBottomUp, 0, {{90, 99}, {60, 89}, {30, 59}, {0, 29}}},
    };
    for (const BandCase& c : cases) {
        TestImage image{400, 100, 8, c.RowsPerStrip, 11, ByteOrder::Little};
        auto rows = RandomRows(image);
        std::string path = WriteImage(image, rows, "bands.tif");
        for (size_t i = 0; i < c.Bands.size(); i++) {
            ReadOutcome got = i == 0 ? ReadTiff(path, c.Mode, 1, 12000) : ReadNextBand(12000);
            bool last = i + 1 == c.Bands.size();
            ASSERT_EQ(last ? StatusOk : StatusMoreToCome, got.Status) << "band " << i;
            auto [first, lastRow] = c.Bands[i];
            std::vector<uint8_t> want = ExpectedBitmap(image, rows, 1, first, lastRow);
            EXPECT_EQ(static_cast<int32_t>(lastRow - first + 1), got.Height());
            got.Bits.resize(want.size());
            EXPECT_EQ(want, got.Bits) << "mode " << c.Mode << " rows/strip " << c.RowsPerStrip << " band " << i;
        }
    }
}

TEST(ReadPixels, NextBandNeedsRoomForItsRows) {
    TestImage image{400, 100, 8, 8, 11, ByteOrder::Little};
    std::string path = WriteImage(image, RandomRows(image), "band-small.tif");
    ASSERT_EQ(StatusMoreToCome, ReadTiff(path, ModeTopDown, 1, 12000).Status);
    EXPECT_EQ(StatusBufferTooSmall, ReadNextBand(11999).Status);
    EXPECT_EQ(StatusWrongSequence, ReadNextBand(12000).Status);
}

TEST(ReadPixels, StripsEndingEarlyKeepTheRowsBefore) {
    TestImage image{6, 6, 8, 2, 9, ByteOrder::Little};
    auto rows = RandomRows(image);
    std::vector<uint8_t> s0, s1;
    for (int i = 0; i < 2; i++) s0.insert(s0.end(), rows[i].begin(), rows[i].end());
    for (int i = 2; i < 4; i++) s1.insert(s1.end(), rows[i].begin(), rows[i].end());
    struct Case {
        const char* Name;
        std::vector<std::vector<uint8_t>> Strips;
        uint32_t RowsKept;
    } cases[] = {
        {"the last strip missing", {s0, s1}, 4},
        // A strip of 0 bytes holds none of its rows; later strips do not stand in.
        {"a strip of 0 bytes", {s0, {}, s1}, 2},
    };
    for (const Case& c : cases) {
        TiffBuilder b;
        b.Tag(TagImageWidth, TypeLong, {6}).Tag(TagImageLength, TypeLong, {6}).Tag(TagBitsPerSample, TypeShort, {8});
        b.Tag(TagPhotometric, TypeShort, {PhotometricPalette});
        b.Tag(TagColorMap, TypeShort, std::vector<uint32_t>(768, 0)).Tag(TagRowsPerStrip, TypeLong, {2});
        b.Strips(c.Strips);
        ReadOutcome r = ReadTiff(b.Write(TempPath("early.tif")));
        EXPECT_EQ(StatusDataExhausted, r.Status) << c.Name;
        std::vector<uint8_t> whole = ExpectedBitmap(image, rows);
        size_t kept = 8 * c.RowsKept;
        EXPECT_TRUE(std::equal(whole.end() - kept, whole.end(), r.Bits.end() - kept)) << c.Name;
    }
}

// The strip claims 4,096 bytes from offset 8: the file ends well before that.
TEST(ReadPixels, StripPastTheEndOfTheFileReadsOnlyWhenItsRowsAreThere) {
    for (uint32_t bits : {8u, 24u}) {
        for (uint32_t length : {4u, 4000u}) {
            TiffBuilder nb;
            nb.Tag(TagImageWidth, TypeLong, {4}).Tag(TagImageLength, TypeLong, {length});
            if (bits == 8) {
                nb.Tag(TagBitsPerSample, TypeShort, {8}).Tag(TagPhotometric, TypeShort, {PhotometricPalette});
                nb.Tag(TagColorMap, TypeShort, std::vector<uint32_t>(768, 0));
            } else {
                nb.Tag(TagBitsPerSample, TypeShort, {8, 8, 8}).Tag(TagPhotometric, TypeShort, {PhotometricRgb});
            }
            nb.Tag(TagStripOffsets, TypeLong, {8}).Tag(TagStripByteCounts, TypeLong, {4096});
            ReadOutcome r = ReadTiff(nb.Write(TempPath("past-end.tif")));
            EXPECT_EQ(length == 4 ? StatusOk : StatusShortTransfer, r.Status) << bits << " bits, " << length << " rows";
        }
    }
}

TEST(ReadPixels, RgbPieceWithoutWholePixelsStops) {
    // 1,001 pixels in one strip of 3,001 bytes: 1,000 pixels, then status 6.
    TiffBuilder b;
    std::vector<uint8_t> strip(3001, 7);
    b.Tag(TagImageWidth, TypeLong, {1001}).Tag(TagImageLength, TypeLong, {1});
    b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8}).Tag(TagPhotometric, TypeShort, {PhotometricRgb});
    b.Strips({strip});
    ReadOutcome r = ReadTiff(b.Write(TempPath("rgb3001.tif")));
    EXPECT_EQ(StatusDataExhausted, r.Status);
    EXPECT_EQ(7, r.Bits[2999]);
    EXPECT_EQ(UnwrittenByte, r.Bits[3000]);
}

TEST(ReadPixels, LongStripPiecesCrossTheBufferBoundary) {
    // 3,841 bytes: a full 3,840-byte piece, then 1 byte.
    TestImage image{3841, 3, 8, 1, 21, ByteOrder::Big};
    auto rows = RandomRows(image);
    ReadOutcome r = ReadTiff(WriteImage(image, rows, "3841.tif"));
    ASSERT_EQ(StatusOk, r.Status);
    EXPECT_EQ(ExpectedBitmap(image, rows), r.Bits);
}

}  // namespace

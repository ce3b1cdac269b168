// Byte-exact file layouts of StoreTIFF: where every strip, value and entry
// lands, and the bytes each depth's rows become.
#include <gtest/gtest.h>

#include <vector>

#include "api_binding.h"
#include "store_bitmap.h"
#include "temp_dir.h"
#include "tiff_vocabulary.h"

namespace {

std::vector<uint8_t> StoreToFile(const std::string& name, const StoreBitmap& b, uint32_t mode = 0,
                                 const TIFFExtraInfo& extra = TIFFExtraInfo{}) {
    std::string path = TempPath(name);
    EXPECT_EQ(0u, Api().Store(path.c_str(), mode, extra, b.Header.data(), b.Bits.data(), nullptr));
    return ReadWholeFile(path);
}

void ExpectEntry(const std::vector<uint8_t>& file, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    FileEntry e = FindEntry(file, tag);
    ASSERT_TRUE(e.Found) << "tag " << tag;
    EXPECT_EQ(type, e.Type) << "tag " << tag;
    EXPECT_EQ(count, e.Count) << "tag " << tag;
    EXPECT_EQ(value, e.Value) << "tag " << tag;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& file, uint32_t at, uint32_t n) {
    return std::vector<uint8_t>(file.begin() + at, file.begin() + at + n);
}

}  // namespace

TEST(StoreLayout, PaletteImageOfOneStripPutsValuesBehindStripAndDirectoryLast) {
    StoreBitmap b = MakeStoreBitmap(8, 100, 50, 1);
    std::vector<uint8_t> file = StoreToFile("layout-8bit.tif", b);
    ASSERT_EQ(6722u, file.size());
    EXPECT_EQ((std::vector<uint8_t>{0x49, 0x49, 0x2A, 0x00}), Slice(file, 0, 4));
    EXPECT_EQ(6560u, FileLong(file, 4));
    EXPECT_EQ(13u, FileWord(file, 6560));
    EXPECT_EQ(0u, FileLong(file, 6560 + 2 + 13 * 12));
    ExpectEntry(file, TagImageWidth, TypeLong, 1, 100);
    ExpectEntry(file, TagImageLength, TypeLong, 1, 50);
    ExpectEntry(file, TagBitsPerSample, TypeShort, 1, 8);
    ExpectEntry(file, TagCompression, TypeShort, 1, 1);
    ExpectEntry(file, TagPhotometric, TypeShort, 1, PhotometricPalette);
    ExpectEntry(file, TagStripOffsets, TypeLong, 1, 8);
    ExpectEntry(file, TagSamplesPerPixel, TypeShort, 1, 1);
    ExpectEntry(file, TagRowsPerStrip, TypeLong, 1, 81);
    ExpectEntry(file, TagStripByteCounts, TypeLong, 1, 5000);
    ExpectEntry(file, TagXResolution, TypeRational, 1, 5008);
    ExpectEntry(file, TagYResolution, TypeRational, 1, 5016);
    ExpectEntry(file, TagResolutionUnit, TypeShort, 1, 3);
    ExpectEntry(file, TagColorMap, TypeShort, 768, 5024);
    EXPECT_EQ(2835u, FileLong(file, 5008));
    EXPECT_EQ(100u, FileLong(file, 5012));
    EXPECT_EQ(2835u, FileLong(file, 5016));
    EXPECT_EQ(100u, FileLong(file, 5020));
    EXPECT_EQ(ExpectedTiffRows(b), Slice(file, 8, 5000));
    std::vector<uint16_t> map = ExpectedColorMap(b, 0);
    for (uint32_t i = 0; i < 768; i++) ASSERT_EQ(map[i], FileWord(file, 5024 + 2 * i)) << "colour-map value " << i;
}

TEST(StoreLayout, RgbImageOfEightStripsListsOffsetsAndCountsInValueBlock) {
    StoreBitmap b = MakeStoreBitmap(24, 10, 2000, 2);
    std::vector<uint8_t> file = StoreToFile("layout-24bit.tif", b);
    ASSERT_EQ(60244u, file.size());
    EXPECT_EQ(60094u, FileLong(file, 4));
    EXPECT_EQ(12u, FileWord(file, 60094));
    ExpectEntry(file, TagBitsPerSample, TypeShort, 3, 60008);
    ExpectEntry(file, TagPhotometric, TypeShort, 1, PhotometricRgb);
    ExpectEntry(file, TagStripOffsets, TypeLong, 8, 60014);
    ExpectEntry(file, TagSamplesPerPixel, TypeShort, 1, 3);
    ExpectEntry(file, TagRowsPerStrip, TypeLong, 1, 273);
    ExpectEntry(file, TagStripByteCounts, TypeLong, 8, 60046);
    ExpectEntry(file, TagXResolution, TypeRational, 1, 60078);
    ExpectEntry(file, TagYResolution, TypeRational, 1, 60086);
    EXPECT_FALSE(FindEntry(file, TagColorMap).Found);
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(8u, FileWord(file, 60008 + 2 * i));
    for (uint32_t k = 0; k < 8; k++) {
        EXPECT_EQ(8 + 8190 * k, FileLong(file, 60014 + 4 * k)) << "strip " << k;
        EXPECT_EQ(k < 7 ? 8190u : 2670u, FileLong(file, 60046 + 4 * k)) << "strip " << k;
    }
    EXPECT_EQ(ExpectedTiffRows(b), Slice(file, 8, 60000));
}

TEST(StoreLayout, ValueBlockAndDirectoryStartAtOddOffsetsWithoutFiller) {
    StoreBitmap b = MakeStoreBitmap(8, 3, 3, 3);
    std::vector<uint8_t> file = StoreToFile("layout-odd.tif", b);
    ASSERT_EQ(1569u + 2 + 13 * 12 + 4, file.size());
    EXPECT_EQ(1569u, FileLong(file, 4));
    ExpectEntry(file, TagStripByteCounts, TypeLong, 1, 9);
    ExpectEntry(file, TagXResolution, TypeRational, 1, 17);
    ExpectEntry(file, TagYResolution, TypeRational, 1, 25);
    ExpectEntry(file, TagColorMap, TypeShort, 768, 33);
}

TEST(StoreLayout, OneBitImageIsTwoColourPaletteWithSixMapValues) {
    StoreBitmap b = MakeStoreBitmap(1, 10, 4, 4);
    std::vector<uint8_t> file = StoreToFile("layout-1bit.tif", b);
    ExpectEntry(file, TagBitsPerSample, TypeShort, 1, 1);
    ExpectEntry(file, TagPhotometric, TypeShort, 1, PhotometricPalette);
    FileEntry map = FindEntry(file, TagColorMap);
    ASSERT_EQ(6u, map.Count);
    std::vector<uint16_t> expected = ExpectedColorMap(b, 0);
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(expected[i], FileWord(file, map.Value + 2 * i)) << i;
    EXPECT_EQ(map.Value + 12, FileLong(file, 4));
    // RowBytes 2 of a stride of 4; the unused bits of each second byte go out as they are.
    EXPECT_EQ(ExpectedTiffRows(b), Slice(file, 8, 8));
}

TEST(StoreLayout, FourBitRowCopiesLowNibbleBeyondLastPixel) {
    StoreBitmap b = MakeStoreBitmap(4, 3, 2, 5);
    b.TopRow(0)[1] = 0x5A;
    b.TopRow(1)[1] = 0xC3;
    std::vector<uint8_t> file = StoreToFile("layout-4bit.tif", b);
    ExpectEntry(file, TagBitsPerSample, TypeShort, 1, 4);
    ExpectEntry(file, TagStripByteCounts, TypeLong, 1, 4);
    EXPECT_EQ(0x5A, file[9]);
    EXPECT_EQ(0xC3, file[11]);
    EXPECT_EQ(48u, FindEntry(file, TagColorMap).Count);
}

TEST(StoreLayout, RgbPixelIsWrittenRedGreenBlue) {
    StoreBitmap b = MakeStoreBitmap(24, 1, 1, 6);
    b.Bits[0] = 1;  // blue
    b.Bits[1] = 2;  // green
    b.Bits[2] = 3;  // red
    std::vector<uint8_t> file = StoreToFile("layout-rgb-pixel.tif", b);
    EXPECT_EQ((std::vector<uint8_t>{3, 2, 1}), Slice(file, 8, 3));
}

TEST(StoreLayout, FourInkImageKeepsByteOrderAndWritesFirstDotRange) {
    StoreBitmap b = MakeStoreBitmap(32, 1, 1, 7);
    for (uint8_t i = 0; i < 4; i++) b.Bits[i] = static_cast<uint8_t>(i + 1);
    TIFFExtraInfo extra = ExtraWithDotRange(0, 255);
    extra.DotRange[1] = {7, 9};  // only the first ink's range is written
    std::vector<uint8_t> file = StoreToFile("layout-cmyk.tif", b, 0, extra);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), Slice(file, 8, 4));
    uint32_t dir = FileLong(file, 4);
    ASSERT_EQ(13u, FileWord(file, dir));
    uint32_t last = dir + 2 + 12 * 12;
    EXPECT_EQ(336u, FileWord(file, last));
    EXPECT_EQ(1u, FileWord(file, last + 2));
    EXPECT_EQ(2u, FileLong(file, last + 4));
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 0}), Slice(file, last + 8, 4));
    ExpectEntry(file, TagPhotometric, TypeShort, 1, 5);
    ExpectEntry(file, TagBitsPerSample, TypeShort, 4, 12);
    EXPECT_FALSE(FindEntry(file, TagColorMap).Found);
}

// A pair that a byte cannot hold goes in SHORTs, so nothing of it is lost.
TEST(StoreLayout, DotRangeIsWrittenInTheNarrowestTypeThatHoldsIt) {
    struct Case {
        uint16_t Low, High, Type;
        uint32_t Value;
    } cases[] = {
        {0, 255, 1, 0xFF00},
        {255, 0, 1, 0x00FF},
        {0, 256, 3, 0x01000000},
        {0x1234, 0xABCD, 3, 0xABCD1234},
        {256, 0, 3, 0x00000100},
        {300, 200, 3, 0x00C8012C},
    };
    for (const Case& c : cases) {
        StoreBitmap b = MakeStoreBitmap(32, 2, 2, 8);
        std::vector<uint8_t> file = StoreToFile("layout-cmyk-range.tif", b, 0, ExtraWithDotRange(c.Low, c.High));
        SCOPED_TRACE(std::to_string(c.Low) + "-" + std::to_string(c.High));
        ExpectEntry(file, TagDotRange, c.Type, 2, c.Value);
    }
}

TEST(StoreLayout, ColorMapTakesOnlyUsedEntriesAndZeroFillsTheRest) {
    struct Case {
        uint16_t BitCount;
        uint32_t ClrUsed;
    } cases[] = {{8, 2}, {8, 256}, {8, 300}, {4, 1}, {4, 17}, {1, 1}, {1, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        StoreBitmap b = MakeStoreBitmap(c.BitCount, 5, 2, 9);
        SetField32(b, FieldClrUsed, c.ClrUsed);
        std::vector<uint8_t> file = StoreToFile("layout-clrused.tif", b);
        FileEntry map = FindEntry(file, TagColorMap);
        std::vector<uint16_t> expected = ExpectedColorMap(b, c.ClrUsed);
        ASSERT_EQ(expected.size(), map.Count);
        for (uint32_t i = 0; i < map.Count; i++) {
            ASSERT_EQ(expected[i], FileWord(file, map.Value + 2 * i))
                << c.BitCount << " bits, biClrUsed " << c.ClrUsed << ", value " << i;
        }
    }
}

TEST(StoreLayout, ColorComponentGoesToHighByte) {
    StoreBitmap b = MakeStoreBitmap(1, 8, 1, 10);
    const uint8_t table[8] = {255, 1, 0, 0, 0, 128, 255, 0};  // blue, green, red, reserved
    std::copy(table, table + 8, b.Header.begin() + 40);
    std::vector<uint8_t> file = StoreToFile("layout-component.tif", b);
    uint32_t at = FindEntry(file, TagColorMap).Value;
    const uint16_t want[6] = {0, 65280, 256, 32768, 65280, 0};  // reds, greens, blues
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(want[i], FileWord(file, at + 2 * i)) << i;
}

TEST(StoreLayout, RowOfExactly8192BytesIsOneStripPerRow) {
    StoreBitmap b = MakeStoreBitmap(8, 8192, 3, 11);
    std::vector<uint8_t> file = StoreToFile("layout-8192.tif", b);
    ExpectEntry(file, TagRowsPerStrip, TypeLong, 1, 1);
    FileEntry offsets = FindEntry(file, TagStripOffsets);
    ASSERT_EQ(3u, offsets.Count);
    for (uint32_t k = 0; k < 3; k++) EXPECT_EQ(8 + 8192 * k, FileLong(file, offsets.Value + 4 * k));
}

// A row longer than 8,192 bytes is a strip of its own (a strip of the whole
// image would be more than readers allocate), in one row or several.
TEST(StoreLayout, RowLongerThan8192BytesIsOneStripPerRow) {
    for (uint16_t bits : {8, 24, 32}) {
        for (int32_t rows : {1, 3}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(rows) + " rows");
            StoreBitmap b = MakeStoreBitmap(bits, bits == 8 ? 8193 : 2800, rows, 12);
            std::vector<uint8_t> file = StoreToFile("layout-long-rows.tif", b);
            uint32_t rowBytes = static_cast<uint32_t>(b.RowBytes());
            ExpectEntry(file, TagRowsPerStrip, TypeLong, 1, 1);
            FileEntry offsets = FindEntry(file, TagStripOffsets);
            FileEntry counts = FindEntry(file, TagStripByteCounts);
            ASSERT_EQ(uint32_t(rows), offsets.Count);
            ASSERT_EQ(uint32_t(rows), counts.Count);
            for (uint32_t k = 0; k < uint32_t(rows); k++) {
                uint32_t offset = rows == 1 ? offsets.Value : FileLong(file, offsets.Value + 4 * k);
                uint32_t count = rows == 1 ? counts.Value : FileLong(file, counts.Value + 4 * k);
                EXPECT_EQ(8 + rowBytes * k, offset) << "strip " << k;
                EXPECT_EQ(rowBytes, count) << "strip " << k;
            }
            EXPECT_EQ(ExpectedTiffRows(b), Slice(file, 8, rowBytes * uint32_t(rows)));
        }
    }
}

TEST(StoreLayout, SingleByteStripCompressesToClearByteEndOfInformation) {
    StoreBitmap b = MakeStoreBitmap(8, 1, 1, 13);
    b.Bits[0] = 0x41;
    std::vector<uint8_t> file = StoreToFile("layout-lzw-byte.tif", b, 1);
    ExpectEntry(file, TagCompression, TypeShort, 1, 5);
    ExpectEntry(file, TagStripByteCounts, TypeLong, 1, 4);
    EXPECT_EQ((std::vector<uint8_t>{0x80, 0x10, 0x60, 0x20}), Slice(file, 8, 4));
}

TEST(StoreLayout, LzwStripCountsMatchTheGapsBetweenOffsets) {
    StoreBitmap b = MakeStoreBitmap(8, 1000, 40, 14);
    std::vector<uint8_t> file = StoreToFile("layout-lzw-strips.tif", b, 1);
    FileEntry offsets = FindEntry(file, TagStripOffsets);
    FileEntry counts = FindEntry(file, TagStripByteCounts);
    ASSERT_EQ(5u, offsets.Count);
    for (uint32_t k = 0; k + 1 < offsets.Count; k++) {
        EXPECT_EQ(FileLong(file, offsets.Value + 4 * (k + 1)) - FileLong(file, offsets.Value + 4 * k),
                  FileLong(file, counts.Value + 4 * k));
    }
    // The value block begins right behind the last strip.
    uint32_t last = offsets.Count - 1;
    EXPECT_EQ(FileLong(file, offsets.Value + 4 * last) + FileLong(file, counts.Value + 4 * last), offsets.Value);
}

TEST(StoreLayout, PartsContinueStripsAcrossTheirBoundaries) {
    StoreBitmap whole = MakeStoreBitmap(8, 100, 100, 15);
    std::string path = TempPath("layout-parts.tif");
    const struct {
        int32_t First, Rows;
        uint32_t Mode, Want;
    } parts[] = {{0, 30, 100, 100}, {30, 30, 100, 100}, {60, 40, 0, 0}};
    TIFFExtraInfo extra{};
    for (const auto& p : parts) {
        StoreBitmap part = BitmapRows(whole, p.First, p.Rows);
        EXPECT_EQ(p.Want, Api().Store(path.c_str(), p.Mode, extra, part.Header.data(), part.Bits.data(), nullptr));
    }
    std::vector<uint8_t> file = ReadWholeFile(path);
    ExpectEntry(file, TagImageLength, TypeLong, 1, 100);
    ExpectEntry(file, TagRowsPerStrip, TypeLong, 1, 81);
    FileEntry counts = FindEntry(file, TagStripByteCounts);
    ASSERT_EQ(2u, counts.Count);
    EXPECT_EQ(8100u, FileLong(file, counts.Value));
    EXPECT_EQ(1900u, FileLong(file, counts.Value + 4));
    EXPECT_EQ(ExpectedTiffRows(whole), Slice(file, 8, 10000));
}

// Uncompressed rows are built in the output buffer and written from it in
// whole pages: files of several buffers, parts that end inside a strip and
// inside a buffer, strips that straddle a page or a buffer's end, and
// single-strip pieces must still give the rows in order, as one call does.
TEST(StoreLayout, PartsAcrossManyOutputBuffersKeepTheRowsInOrder) {
    const struct {
        const char* Name;
        uint16_t BitCount;
        int32_t Width;
        std::vector<int32_t> Parts;
    } cases[] = {
        {"palette strips of 6002 bytes", 8, 3001, {37, 100, 1, 62}},
        {"one-bit strips of 16 rows", 1, 4100, {5, 300, 211}},
        {"rgb single strip in pieces", 24, 2731, {33, 34, 33}},
        {"four inks single strip in pieces", 32, 2049, {1, 70, 29}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        int32_t height = 0;
        for (int32_t rows : c.Parts) height += rows;
        StoreBitmap whole = MakeStoreBitmap(c.BitCount, c.Width, height, 16);
        std::vector<uint8_t> once = StoreToFile("layout-buffers-once.tif", whole);
        std::string path = TempPath("layout-buffers-parts.tif");
        int32_t first = 0;
        for (size_t i = 0; i < c.Parts.size(); i++) {
            bool last = i + 1 == c.Parts.size();
            StoreBitmap part = BitmapRows(whole, first, c.Parts[i]);
            EXPECT_EQ(last ? 0u : 100u, Api().Store(path.c_str(), last ? 0 : 100, TIFFExtraInfo{}, part.Header.data(),
                                                    part.Bits.data(), nullptr));
            first += c.Parts[i];
        }
        std::vector<uint8_t> file = ReadWholeFile(path);
        std::vector<uint8_t> rows = ExpectedTiffRows(whole);
        ASSERT_GT(file.size(), 8 + rows.size());
        EXPECT_TRUE(rows == Slice(once, 8, static_cast<uint32_t>(rows.size())));
        EXPECT_TRUE(once == file);
    }
}

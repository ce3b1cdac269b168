// What the directory records of tags the reader does not yet deliver on
// (tiles, extra samples, sample formats, planar configuration, orientation),
// and that recording them never decides a status.
#include <gtest/gtest.h>

#include <functional>

#include "core/module_state.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "read/directory_reader.h"
#include "read/reader_state.h"
#include "temp_dir.h"
#include "tiff_builder.h"

namespace {

// Reads the directory of the file the builder makes; the status it leaves.
uint8_t ReadDirectory(const TiffBuilder& b) {
    std::string path = b.Write(TempPath("records.tif"));
    StatusCode = StatusOk;
    EXPECT_TRUE(FileOpenRead(path.c_str(), &Reader.InputFile));
    ReadHeaderAndDirectory();
    FileClose(Reader.InputFile);
    return StatusCode;
}

void ReleaseTables() {
    ImageDescription& d = Reader.Description;
    for (void* table : {static_cast<void*>(d.StripOffsets), static_cast<void*>(d.StripByteCounts),
                        static_cast<void*>(d.ColorMap), static_cast<void*>(d.TileOffsets),
                        static_cast<void*>(d.TileByteCounts)}) {
        MemFree(table);
    }
    ResetDescription();
}

void Bilevel(TiffBuilder& b) {
    b.Tag(TagImageWidth, TypeShort, {16}).Tag(TagImageLength, TypeShort, {2}).Tag(TagPhotometric, TypeShort, {PhotometricBlackIsZero}).Strips({{1, 2, 3, 4}});
}

TEST(DirectoryRecords, TileAndSampleTagsAreRecordedInEitherLayout) {
    for (TiffLayout layout : {TiffLayout::Classic, TiffLayout::Big}) {
        for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
            TiffBuilder b(order, layout);
            Bilevel(b);
            b.Tag(TagTileWidth, TypeShort, {32}).Tag(TagTileLength, TypeLong, {48});
            b.Tag64(TagTileOffsets, layout == TiffLayout::Big ? TypeLong8 : TypeLong, {100, 200, 300});
            b.Tag(TagTileByteCounts, TypeShort, {7, 8, 9});
            b.Tag(TagExtraSamples, TypeShort, {2, 0, 1, 1, 1}).Tag(TagSampleFormat, TypeShort, {1, 2, 3});
            b.Tag(TagPlanarConfiguration, TypeShort, {1}).Tag(TagOrientation, TypeShort, {1});
            ASSERT_EQ(StatusOk, ReadDirectory(b));
            const ImageDescription& d = Reader.Description;
            EXPECT_EQ(32u, d.TileWidth);
            EXPECT_EQ(48u, d.TileLength);
            ASSERT_EQ(3u, d.TileCount);
            ASSERT_NE(nullptr, d.TileOffsets);
            ASSERT_NE(nullptr, d.TileByteCounts);
            EXPECT_EQ((std::vector<uint64_t>{100, 200, 300}), std::vector<uint64_t>(d.TileOffsets, d.TileOffsets + 3));
            EXPECT_EQ((std::vector<uint64_t>{7, 8, 9}), std::vector<uint64_t>(d.TileByteCounts, d.TileByteCounts + 3));
            EXPECT_EQ(5u, d.ExtraSampleCount);
            EXPECT_EQ((std::vector<uint16_t>{2, 0, 1, 1}), std::vector<uint16_t>(d.ExtraSamples, d.ExtraSamples + 4));
            EXPECT_EQ((std::vector<uint16_t>{1, 2, 3, 0}), std::vector<uint16_t>(d.SampleFormat, d.SampleFormat + 4));
            EXPECT_EQ(1u, d.PlanarConfiguration);
            EXPECT_EQ(1u, d.Orientation);
            ReleaseTables();
        }
    }
}

TEST(DirectoryRecords, OneBitsPerSampleValueStandsForEverySample) {
    TiffBuilder b;
    b.Tag(TagBitsPerSample, TypeShort, {8}).Tag(TagSamplesPerPixel, TypeShort, {3});
    Bilevel(b);
    ASSERT_EQ(StatusOk, ReadDirectory(b));
    const ImageDescription& d = Reader.Description;
    EXPECT_EQ(3u, d.SamplesPerPixel);
    EXPECT_EQ((std::vector<uint8_t>{8, 8, 8, 0}), std::vector<uint8_t>(d.BitsPerSample, d.BitsPerSample + 4));
    ReleaseTables();
}

// Entries that would fail if they were read for their image: recorded or
// not, the directory's status is the one it had before they were recorded.
TEST(DirectoryRecords, RecordedEntriesThatCannotBeHadSetNoStatus) {
    const struct {
        const char* Name;
        std::function<void(TiffBuilder&)> Add;
    } cases[] = {
        {"tile width of ASCII type", [](TiffBuilder& b) { b.Tag(TagTileWidth, TypeAscii, {'3', '2', 0}); }},
        {"negative tile length", [](TiffBuilder& b) { b.Tag(TagTileLength, TypeSignedShort, {0xFFF0}); }},
        {"tile width twice, differing", [](TiffBuilder& b) { b.Tag(TagTileWidth, TypeShort, {16}).Tag(TagTileWidth, TypeShort, {32}); }},
        {"tile offsets past the end", [](TiffBuilder& b) { b.RawTag(TagTileOffsets, TypeLong, 4, 1u << 30); }},
        {"tile table count huge", [](TiffBuilder& b) { b.RawTag(TagTileOffsets, TypeLong, 0xFFFFFFFFu, 16); }},
        {"tile tables of other counts", [](TiffBuilder& b) { b.Tag(TagTileOffsets, TypeLong, {1, 2}).Tag(TagTileByteCounts, TypeLong, {1, 2, 3}); }},
        {"tile offsets twice", [](TiffBuilder& b) { b.Tag(TagTileOffsets, TypeLong, {1, 2}).Tag(TagTileOffsets, TypeLong, {1, 2}); }},
        {"negative tile offset", [](TiffBuilder& b) { b.Tag(TagTileOffsets, TypeSignedLong, {16, 0x80000000u}); }},
        {"extra samples of rational type", [](TiffBuilder& b) { b.Tag(TagExtraSamples, TypeRational, {1, 1}); }},
        {"extra samples past the end", [](TiffBuilder& b) { b.RawTag(TagExtraSamples, TypeShort, 9, 1u << 30); }},
        {"sample format of no values", [](TiffBuilder& b) { b.RawTag(TagSampleFormat, TypeShort, 0, 0); }},
    };
    for (const auto& c : cases) {
        TiffBuilder b;
        Bilevel(b);
        c.Add(b);
        EXPECT_EQ(StatusOk, ReadDirectory(b)) << c.Name;
        ReleaseTables();
    }
}

}  // namespace

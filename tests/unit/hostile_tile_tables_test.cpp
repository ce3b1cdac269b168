// Tiled files whose tile fields lie: sizes of zero, missing or huge, tables
// whose counts disagree or fall short of the image, tiles past the end of
// the file, empty or short tiles, damaged code streams. Each ends in a
// status: 5 for a field missing, zero or unusable (a table whose count
// disagrees with the first one's is not taken, a repeated one is ignored,
// as peers read them), 6 for data that ends before the rows, 2 where the
// file itself ends, 7 for a damaged stream, as for strips; never in a
// crash, an allocation the size of a lying field, a file left open or a
// block kept.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bitmap_expect.h"
#include "platform/faults.h"
#include "read_call.h"
#include "temp_dir.h"
#include "tiled_tiff.h"
#include "worker_reads.h"
#include "vortiff.h"

namespace {

// 40 x 20 RGB in tiles of 16 x 16: three tiles across, two down.
const TestImage kImage{40, 20, 24, 0, 7, ByteOrder::Little};

struct Tables {
    std::vector<uint32_t> Offsets;
    std::vector<uint32_t> Counts;
};

struct HostileCase {
    const char* Name;
    TileShape Shape;
    // Changes the honest tables (or the fields) before they are written.
    std::function<void(TiffBuilder&, Tables&)> Lie;
    uint32_t Query;
    uint32_t Read;
    // Tile sizes the fields give, when not the tiles' own (-1: the tiles').
    int64_t FieldWidth = -1;
    int64_t FieldLength = -1;
};

std::string MakeFile(const HostileCase& c) {
    auto rows = RandomRows(kImage);
    TileShape fields = c.Shape;
    if (c.FieldWidth >= 0) fields.Width = static_cast<uint32_t>(c.FieldWidth);
    if (c.FieldLength >= 0) fields.Length = static_cast<uint32_t>(c.FieldLength);
    TiffBuilder b = TiledTiffFields(kImage, fields);
    Tables t;
    for (const auto& tile : EncodedTiles(kImage, rows, c.Shape)) {
        t.Offsets.push_back(b.AddData(tile));
        t.Counts.push_back(static_cast<uint32_t>(tile.size()));
    }
    c.Lie(b, t);
    if (!t.Offsets.empty()) b.Tag(TagTileOffsets, TypeLong, t.Offsets);
    if (!t.Counts.empty()) b.Tag(TagTileByteCounts, TypeLong, t.Counts);
    return b.Write(TempPath(std::string("hostile-tiles-") + c.Name + ".tif"));
}

void NoTables(TiffBuilder&, Tables&) {}

const TileShape kPlain{16, 16, 1, 1};
const TileShape kLzw{16, 16, 5, 1};
const TileShape kPackBits{16, 16, CompressionPackBits, 1};

const HostileCase kCases[] = {
    {"Honest", kPlain, NoTables, 0, 0},
    {"TileWidthZero", kPlain, NoTables, 5, 5, 0, -1},
    {"TileLengthMissing", kPlain, NoTables, 5, 5},
    {"OffsetsMissing", kPlain, [](TiffBuilder&, Tables& t) { t.Offsets.clear(); }, 5, 5},
    {"ByteCountsMissing", kPlain, [](TiffBuilder&, Tables& t) { t.Counts.clear(); }, 5, 5},
    {"CountsDisagree", kPlain, [](TiffBuilder&, Tables& t) { t.Counts.pop_back(); }, 5, 5},
    {"TableGivenTwiceKeepsTheFirst", kPlain,
     [](TiffBuilder& b, Tables& t) {
         b.Tag(TagTileOffsets, TypeLong, t.Offsets);
         for (uint32_t& o : t.Offsets) o = 0x7FFFFFF0;  // the repeat, written after
     },
     0, 0},
    {"FewerTilesThanTheImageNeeds", kLzw,
     [](TiffBuilder&, Tables& t) {
         t.Offsets.resize(4);
         t.Counts.resize(4);
     },
     0, 6},
    {"TilePastTheEndOfTheFile", kPlain, [](TiffBuilder&, Tables& t) { t.Offsets[4] = 0x7FFFFFF0; }, 0, 2},
    {"TileOffsetNearTheTopOfThe32Bits", kPackBits, [](TiffBuilder&, Tables& t) { t.Offsets[1] = 0xFFFFFFF0; }, 0, 2},
    {"EmptyTile", kLzw, [](TiffBuilder&, Tables& t) { t.Counts[2] = 0; }, 0, 6},
    {"ShortUncompressedTile", kPlain, [](TiffBuilder&, Tables& t) { t.Counts[1] /= 2; }, 0, 6},
    // The rows of an edge tile below the image are not needed.
    {"EdgeTileShortOnlyBelowTheImage", kPlain, [](TiffBuilder&, Tables& t) { t.Counts[3] /= 2; }, 0, 0},
    {"ShortPackBitsTile", kPackBits, [](TiffBuilder&, Tables& t) { t.Counts[5] /= 3; }, 0, 6},
    {"DamagedLzwTile", kLzw, [](TiffBuilder& b, Tables& t) { t.Offsets[1] = b.AddData(std::vector<uint8_t>(64, 0xFF)); },
     0, 7},
    // Sizes that no allocation may follow: the tile's bytes end long before
    // its first row does.
    {"TileWidthOf2To31", kPlain,
     [](TiffBuilder&, Tables& t) {
         t.Offsets.resize(2);
         t.Counts.resize(2);
     },
     0, 6, 0x80000000u, -1},
    // Tiles past 2^62 bytes are refused before anything is decoded.
    {"TileSizesOf2To32LessOne", kLzw,
     [](TiffBuilder&, Tables& t) {
         t.Offsets.resize(1);
         t.Counts.resize(1);
     },
     5, 5, 0xFFFFFFFFu, 0xFFFFFFFFu},
    {"TileLengthOf2To31Lzw", kLzw,
     [](TiffBuilder&, Tables& t) {
         t.Offsets.resize(3);
         t.Counts.resize(3);
     },
     0, 6, -1, 0x80000000u},
};

struct Outcome {
    uint32_t Query = 0xFFFFFFFF;
    uint32_t Read = 0xFFFFFFFF;
};

Outcome ReadFile(const std::string& path) {
    Outcome o;
    const ReadOutcome query = QueryTiff(path);
    o.Query = query.Status;
    o.Read = BufferedRead(path, ModeTopDown, 1, o.Query == 0 ? query.BufferSize : 64, 256).Status;
    EXPECT_EQ(0, OpenFileCount()) << "the input stayed open";
    EXPECT_EQ(0, LiveBlockCount()) << "a table was not released";
    return o;
}

TEST(HostileTileTables, EachEndsInItsStatus) {
    for (const HostileCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        std::string path;
        if (std::string(c.Name) == "TileLengthMissing") {
            // The fields without TileLength: written by hand.
            auto rows = RandomRows(kImage);
            TiffBuilder b(kImage.Order);
            b.Tag(TagImageWidth, TypeLong, {kImage.Width}).Tag(TagImageLength, TypeLong, {kImage.Length});
            b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8}).Tag(TagPhotometric, TypeShort, {PhotometricRgb});
            b.Tag(TagSamplesPerPixel, TypeShort, {3});
            b.Tag(TagTileWidth, TypeLong, {16});
            std::vector<uint32_t> offsets, counts;
            for (const auto& tile : EncodedTiles(kImage, rows, c.Shape)) {
                offsets.push_back(b.AddData(tile));
                counts.push_back(static_cast<uint32_t>(tile.size()));
            }
            b.Tag(TagTileOffsets, TypeLong, offsets).Tag(TagTileByteCounts, TypeLong, counts);
            path = b.Write(TempPath("hostile-tiles-no-length.tif"));
        } else {
            path = MakeFile(c);
        }
        Outcome o = ReadFile(path);
        EXPECT_EQ(c.Query, o.Query);
        EXPECT_EQ(c.Read, o.Read);
        // Tile workers give every call of every mode as the serial read does.
        if (c.Query == StatusOk) ExpectWorkersAgree(c.Name, path);
    }
}

// A window needs only the tiles it covers: an empty tile beside it and a
// damaged one below it do not fail it, as they fail the whole read.
TEST(HostileTileTables, AWindowReadsOnlyItsTiles) {
    HostileCase damaged{"DamagedAfterTheWindow", kLzw,
                        [](TiffBuilder& b, Tables& t) {
                            t.Offsets[5] = b.AddData(std::vector<uint8_t>(64, 0xFF));
                            t.Counts[2] = 0;
                        },
                        0, 6};
    const std::string path = MakeFile(damaged);
    EXPECT_EQ(6u, ReadFile(path).Read);
    const uint32_t firstTwoTiles[4] = {0, 0, 31, 15};
    EXPECT_EQ(0u, WindowRead(path, firstTwoTiles, 32 * 3 * 16, 256).Status);
    SetTIFFWindow(0, 0, 0xFFFFFFFF, 0xFFFFFFFF);
}

// Each tile is read only as far as the window's last row: a tile whose
// bytes end after eight of its rows gives a window of those rows, and fails
// one row further down (6), as the whole read does.
TEST(HostileTileTables, AWindowReadsEachTileOnlyToItsLastRow) {
    HostileCase cut{"HalfATile", kPlain, [](TiffBuilder&, Tables& t) { t.Counts[1] /= 2; }, 0, 6};
    const std::string path = MakeFile(cut);
    EXPECT_EQ(6u, ReadFile(path).Read);
    for (uint32_t lastRow : {7u, 8u}) {
        const uint32_t window[4] = {16, 2, 31, lastRow};
        EXPECT_EQ(lastRow == 7 ? 0u : 6u, WindowRead(path, window, 16 * 3 * static_cast<int32_t>(lastRow - 1), 256).Status)
            << "to row " << lastRow;
    }
    SetTIFFWindow(0, 0, 0xFFFFFFFF, 0xFFFFFFFF);
}

}  // namespace

// Tiles of separate planes whose tables end early (the last planes then
// lack tiles, and delivery fails at the first one a plane lacks) read with
// the tile workers as serially; and a thread that cannot start leaves fewer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lzw_stream_builder.h"
#include "platform/faults.h"
#include "temp_dir.h"
#include "tiff_builder.h"
#include "worker_reads.h"

namespace {

constexpr uint32_t Width = 45, Length = 37, Side = 16, Planes = 3;
// Rounded up: (45 + 15) / 16 = 3 across and (37 + 15) / 16 = 3 down, so 9 tiles a plane and 27 in
// all.
constexpr uint32_t Across = (Width + Side - 1) / Side, Down = (Length + Side - 1) / Side;

// Every plane's tiles, plane by plane, LZW, from a running pattern.
std::vector<std::vector<uint8_t>> PlaneTiles() {
    // Tile t of plane p lands at index p * 9 + t, the order the tables need for separate planes;
    // the third plane starts at index 18.
    std::vector<std::vector<uint8_t>> tiles;
    for (uint32_t p = 0; p < Planes; p++) {
        for (uint32_t t = 0; t < Across * Down; t++) {
            std::vector<uint8_t> raw(Side * Side);
            // At i = 0 the t and p terms give a different byte for each of the 27 tiles, so one
            // tile put in another's place changes the bits.
            for (uint32_t i = 0; i < raw.size(); i++) raw[i] = static_cast<uint8_t>((i * 7 + t * 31 + p * 85) ^ (i / 9));
            tiles.push_back(LzwEncode(raw));
        }
    }
    return tiles;
}

// Stores and lists only the first tiles, while the size and plane tags still call for all 27. With
// 20 listed, the third plane has just its first two. The count must not exceed the tiles given.
std::string FileOf(const std::vector<std::vector<uint8_t>>& tiles, size_t listed) {
    TiffBuilder b(ByteOrder::Little);
    std::vector<uint32_t> offsets, counts;
    for (size_t i = 0; i < listed; i++) {
        offsets.push_back(b.AddData(tiles[i]));
        counts.push_back(static_cast<uint32_t>(tiles[i].size()));
    }
    b.Tag(TagImageWidth, TypeLong, {Width}).Tag(TagImageLength, TypeLong, {Length});
    b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8}).Tag(TagCompression, TypeShort, {CompressionLzw});
    b.Tag(TagPhotometric, TypeShort, {PhotometricRgb}).Tag(TagSamplesPerPixel, TypeShort, {Planes});
    b.Tag(TagPlanarConfiguration, TypeShort, {2}).Tag(TagTileWidth, TypeLong, {Side}).Tag(TagTileLength, TypeLong, {Side});
    b.Tag(TagTileOffsets, TypeLong, offsets).Tag(TagTileByteCounts, TypeLong, counts);
    return b.Write(TempPath("plane-tables.tif"));
}

TEST(TileWorkersPlaneTables, EveryModeReadsAsSerially) {
    const auto tiles = PlaneTiles();
    ExpectWorkersAgree("RGB separate planes, LZW tiles", FileOf(tiles, tiles.size()));
}

TEST(TileWorkersPlaneTables, TablesThatEndEarlyFailAsSerially) {
    const auto tiles = PlaneTiles();
    // Runs from 27 down to 17, as 17 + 11 > 27 but 16 + 11 is not. At 18 the third plane has no
    // tiles, and at 17 the second lacks its last one too. Adding on the left avoids an unsigned
    // subtraction that could wrap.
    for (size_t listed = tiles.size(); listed + Across * Down + 2 > tiles.size() && listed > 0; listed--) {
        const std::string path = FileOf(tiles, listed);
        for (const ReadScript& s : {Scripts[0], Scripts[3], Scripts[6], Scripts[8], Scripts[10]}) {
            const std::string what = std::to_string(listed) + " tiles listed, " + s.Name;
            const Transcript serial = ReadAs(path, s, -1);
            ExpectSameReads(what, serial, ReadAs(path, s, 1));
            ExpectSameReads(what + ", workers ahead", serial, ReadAs(path, s, 2));
            // Only the full tables must read without error. This also shows that workers take part
            // in such reads, without which the comparisons above would prove little.
            if (listed == tiles.size() && s.Mode == ModeTopDown && s.Reduction == 1) {
                EXPECT_EQ(std::vector<uint32_t>{0u}, serial.Statuses) << what;
                EXPECT_GT(ReadAs(path, s, 1).MostThreads, 0) << what << ": no worker ran";
            }
        }
    }
}

TEST(TileWorkersPlaneTables, AThreadThatCannotStartLeavesFewerWorkers) {
    const auto tiles = PlaneTiles();
    const std::string path = FileOf(tiles, tiles.size());
    for (const ReadScript& s : {Scripts[0], Scripts[2], Scripts[7]}) {
        const Transcript serial = ReadAs(path, s, -1);
        for (uint32_t nth = 1; nth <= 3; nth++) {
            // Armed after the serial read and cleared before the next one, so the refusal touches
            // the worker read alone. With nth at 2, the first thread starts and the second is
            // refused.
            ArmFault(FaultThread, nth, FaultRefuse);
            const Transcript workers = ReadAs(path, s, 1);
            ClearFaults();
            ExpectSameReads(std::string(s.Name) + ", thread " + std::to_string(nth) + " not started", serial, workers);
        }
    }
}

}  // namespace

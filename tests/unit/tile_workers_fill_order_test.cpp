// FillOrder 2 tiles decoded by worker threads (their input's bits reversed
// as the workers read it) must give exactly the serial read, in every mode
// and whatever a tile holds; and the workers must really run for them.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "bitmap_expect.h"
#include "lzw_stream_builder.h"
#include "temp_dir.h"
#include "tiled_tiff.h"
#include "worker_reads.h"
#include "zlib_streams.h"

namespace {

// Mirrors the bits inside each byte and keeps the bytes in their order: 0x16 (00010110) becomes
// 0x68 (01101000). Applied twice it gives back the input.
std::vector<uint8_t> BitReversed(std::vector<uint8_t> bytes) {
    for (uint8_t& b : bytes) {
        uint8_t r = 0;
        for (int i = 0; i < 8; i++) r = static_cast<uint8_t>(r | (((b >> i) & 1) << (7 - i)));
        b = r;
    }
    return bytes;
}

// The reversal comes after compression, since FillOrder describes the stored bytes and not the
// pixels.
std::vector<uint8_t> ReversedDeflate(const std::vector<uint8_t>& raw) {
    return BitReversed(ZlibCompress(raw, {6, Z_DEFAULT_STRATEGY, 15, 0}));
}

struct FillOrderTileKind {
    const char* Name;
    uint32_t Bits, Width, Length;
    TileShape Shape;
};

// No kind's sides are multiples of its tile's, so the right and bottom tiles reach past the image:
// 50 x 41 in 16 x 16 tiles takes 4 x 3, with 2 columns and 9 rows used in the corner one.
const FillOrderTileKind Kinds[] = {
    {"RGB LZW 16 x 16", 24, 50, 41, {16, 16, 5, 1}},
    {"8-bit Deflate 16 x 8, differenced", 8, 45, 30, {16, 8, 8, 2, 0x5A, ReversedDeflate}},
    {"1-bit LZW 32 x 4", 1, 70, 13, {32, 4, 5, 1}},
};

// Each tile as a FillOrder 2 file holds it (LZW tiles here have no
// differencing, so they are encoded from the plain tiles).
std::vector<std::vector<uint8_t>> ReversedTiles(const TestImage& image, const std::vector<std::vector<uint8_t>>& rows,
                                                const TileShape& shape) {
    // These tiles must come back already reversed, so a kind that is not LZW needs a reversing
    // encoder such as ReversedDeflate in its Shape; FileOf tags every file FillOrder 2 regardless.
    if (shape.Compression != CompressionLzw) return EncodedTiles(image, rows, shape);
    std::vector<std::vector<uint8_t>> tiles = TilesOfRows(image, rows, shape);
    for (auto& t : tiles) t = BitReversed(LzwEncode(t));
    return tiles;
}

// FileOf calls this again for the file's fields, so the result may depend on k alone.
TestImage ImageOf(const FillOrderTileKind& k) {
    return TestImage{k.Width, k.Length, k.Bits, 0, k.Bits * 5 + k.Width, ByteOrder::Little};
}

// Offsets and counts follow the order of the tiles given, and each count is the tile's present
// size, so a tile cut short is also listed as short.
std::string FileOf(const FillOrderTileKind& k, std::vector<std::vector<uint8_t>> tiles) {
    TiffBuilder b = TiledTiffFields(ImageOf(k), k.Shape);
    std::vector<uint32_t> offsets, counts;
    for (const auto& t : tiles) {
        offsets.push_back(b.AddData(t));
        counts.push_back(static_cast<uint32_t>(t.size()));
    }
    b.Tag(TagFillOrder, TypeShort, {2}).Tag(TagTileOffsets, TypeLong, offsets).Tag(TagTileByteCounts, TypeLong, counts);
    return b.Write(TempPath("fill-order-tiles.tif"));
}

TEST(TileWorkersFillOrder, EveryModeReadsAsSeriallyAndGivesTheRows) {
    for (const FillOrderTileKind& k : Kinds) {
        const TestImage image = ImageOf(k);
        const auto rows = RandomRows(image);
        const std::string path = FileOf(k, ReversedTiles(image, rows, k.Shape));
        ExpectWorkersAgree(k.Name, path);
        // Agreement alone would also hold if both reads were wrong in the same way, or if no
        // worker ran; the checks below compare with the known rows and ask for a thread.
        const Transcript whole = ReadAs(path, Scripts[0], 1);
        ASSERT_EQ(std::vector<uint32_t>{0u}, whole.Statuses) << k.Name;
        const std::vector<uint8_t> expect = ExpectedBitmap(image, rows);
        // Keeps the comparison below from running past the end of the bits read.
        ASSERT_LE(expect.size(), whole.Bits.size()) << k.Name;
        EXPECT_TRUE(std::equal(expect.begin(), expect.end(), whole.Bits.begin())) << k.Name << ": the rows";
        EXPECT_GT(whole.MostThreads, 0) << k.Name << ": no worker ran";
    }
}

TEST(TileWorkersFillOrder, DamageAtEveryTileFailsAsSerially) {
    const FillOrderTileKind& k = Kinds[0];
    const TestImage image = ImageOf(k);
    const auto tiles = ReversedTiles(image, RandomRows(image), k.Shape);
    for (size_t t = 0; t < tiles.size(); t++) {
        for (int halved = 0; halved < 2; halved++) {
            auto damaged = tiles;
            if (halved != 0) {
                damaged[t].resize(damaged[t].size() / 2);
            } else {
                // The length stays, so only the content is wrong: 0xFF, 0xDA, 0xB5 and so on,
                // wrapping below zero.
                for (size_t i = 0; i < damaged[t].size(); i++) damaged[t][i] = static_cast<uint8_t>(0xFF - i * 37);
            }
            const std::string path = FileOf(k, damaged);
            for (const ReadScript& s : {Scripts[0], Scripts[3], Scripts[6], Scripts[8]}) {
                const std::string what = "tile " + std::to_string(t) + (halved ? " halved, " : " garbage, ") + s.Name;
                const Transcript serial = ReadAs(path, s, -1);
                ExpectSameReads(what, serial, ReadAs(path, s, 1));
                ExpectSameReads(what + ", workers ahead", serial, ReadAs(path, s, 2));
            }
        }
    }
}

}  // namespace

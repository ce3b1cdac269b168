// Tiled files written by libtiff's tiffcp (LZW and Deflate, differenced or
// not) read with the tile workers forced on as with them off, call for call
// the same in every mode, and whole to the rows the files were made from;
// kinds that pass the sample stage (16-bit samples, an alpha sample) too.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>
#include <vector>

#include "../libtiff_rgb_source.h"
#include "bitmap_expect.h"
#include "peer_tools.h"
#include "temp_dir.h"
#include "worker_reads.h"

namespace {

struct PeerTileCase {
    const char* Name;
    uint32_t Bits, Width, Length;
    const char* Options;  // tiffcp's
};

const PeerTileCase Cases[] = {
    {"RGB LZW 64 x 32", 24, 300, 201, "-t -w 64 -l 32 -c lzw"},
    {"RGB LZW 48 x 16, differenced", 24, 250, 97, "-t -w 48 -l 16 -c lzw:2"},
    {"RGB Deflate 64 x 64", 24, 200, 150, "-t -w 64 -l 64 -c zip"},
    {"8-bit Deflate 32 x 48, differenced", 8, 190, 130, "-t -w 32 -l 48 -c zip:2"},
    {"8-bit LZW 128 x 16", 8, 301, 77, "-t -w 128 -l 16 -c lzw"},
};

TEST(TileWorkersPeers, TiffcpTilesReadAsSeriallyAndGiveTheRows) {
    for (const PeerTileCase& c : Cases) {
        const TestImage image{c.Width, c.Length, c.Bits, 8, c.Width * 3 + c.Bits, ByteOrder::Little};
        const auto rows = RandomRows(image);
        // tiffcp takes the samples from the field, not from the photometric.
        TiffBuilder source = UncompressedTiff(image, rows);
        source.Tag(277, TypeShort, {c.Bits / 8});
        const std::string strips = source.Write(TempPath("peer-strips.tif"));
        const std::string tiled = TempPath("peer-tiles.tif");
        const std::string error = peerread::RunTiffcp(c.Options, strips, tiled);
        ASSERT_EQ("", error) << c.Name;
        ExpectWorkersAgree(c.Name, tiled);
        const Transcript whole = ReadAs(tiled, Scripts[0], 1);
        ASSERT_EQ(std::vector<uint32_t>{0u}, whole.Statuses) << c.Name;
        const std::vector<uint8_t> expect = ExpectedBitmap(image, rows);
        ASSERT_LE(expect.size(), whole.Bits.size()) << c.Name;
        EXPECT_TRUE(std::equal(expect.begin(), expect.end(), whole.Bits.begin())) << c.Name << ": the rows";
        EXPECT_GT(whole.MostThreads, 0) << c.Name << ": no worker ran";
    }
}

TEST(TileWorkersPeers, SampleStageKindsInTilesReadAsSerially) {
    const struct {
        const char* Name;
        uint16_t Samples, Bits;
        const char* Options;
    } cases[] = {
        {"16-bit RGB LZW 64 x 32, differenced", 3, 16, "-t -w 64 -l 32 -c lzw:2"},
        {"16-bit RGB Deflate 48 x 16", 3, 16, "-t -w 48 -l 16 -c zip"},
        {"RGB and alpha LZW 32 x 32", 4, 8, "-t -w 32 -l 32 -c lzw"},
    };
    for (const auto& c : cases) {
        const std::string strips = TempPath("peer-kind-strips.tif"), tiled = TempPath("peer-kind-tiles.tif");
        ASSERT_TRUE(WriteRgbSource(strips, 170, 90, c.Samples, c.Bits)) << c.Name;
        ASSERT_EQ("", peerread::RunTiffcp(c.Options, strips, tiled)) << c.Name;
        ExpectWorkersAgree(c.Name, tiled);
        const Transcript whole = ReadAs(tiled, Scripts[0], 1);
        EXPECT_EQ(std::vector<uint32_t>{0u}, whole.Statuses) << c.Name;
        EXPECT_GT(whole.MostThreads, 0) << c.Name << ": no worker ran";
    }
}

}  // namespace

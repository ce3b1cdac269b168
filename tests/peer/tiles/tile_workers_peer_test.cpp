// Tiled files written by libtiff's tiffcp (LZW and Deflate, differenced or
// not) read with the tile workers forced on as with them off, call for call
// the same in every mode, and whole to the rows the files were made from;
// kinds that pass the sample stage (16-bit samples, an alpha sample) too.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>
#include <vector>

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

// A strip file of samples x bits RGB (an associated alpha as a fourth
// sample) written by libtiff, its samples from a running pattern.
bool WriteSampleKind(const std::string& path, uint32_t width, uint32_t length, uint16_t samples, uint16_t bits) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (t == nullptr) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, length);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 8);
    if (samples == 4) {
        const uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    std::vector<uint8_t> row(static_cast<size_t>(width) * samples * bits / 8);
    bool ok = true;
    for (uint32_t y = 0; y < length && ok; y++) {
        for (size_t i = 0; i < row.size(); i++) row[i] = static_cast<uint8_t>((i * 7 + y * 13) ^ (i / 5));
        ok = TIFFWriteScanline(t, row.data(), y, 0) == 1;
    }
    TIFFClose(t);
    return ok;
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
        ASSERT_TRUE(WriteSampleKind(strips, 170, 90, c.Samples, c.Bits)) << c.Name;
        ASSERT_EQ("", peerread::RunTiffcp(c.Options, strips, tiled)) << c.Name;
        ExpectWorkersAgree(c.Name, tiled);
        const Transcript whole = ReadAs(tiled, Scripts[0], 1);
        EXPECT_EQ(std::vector<uint32_t>{0u}, whole.Statuses) << c.Name;
        EXPECT_GT(whole.MostThreads, 0) << c.Name << ": no worker ran";
    }
}

}  // namespace

// Tiles of separate planes (a job per plane's tile), written by libtiff,
// read with the tile workers forced on as with them off: call for call the
// same in every mode, whatever a plane's tile holds and wherever the host
// stops; and whole to the pixels of the same samples stored contiguous and
// uncompressed.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "worker_reads.h"

namespace {

struct PlaneTileCase {
    const char* Name;
    uint16_t Samples, Bits;
    uint32_t TileWidth, TileLength;
    uint16_t Compression, Predictor, FillOrder;
};

const PlaneTileCase Cases[] = {
    {"RGB LZW 16 x 16", 3, 8, 16, 16, COMPRESSION_LZW, 1, FILLORDER_MSB2LSB},
    {"RGB and alpha Deflate 32 x 16", 4, 8, 32, 16, COMPRESSION_ADOBE_DEFLATE, 1, FILLORDER_MSB2LSB},
    {"16-bit RGB LZW 16 x 16, differenced", 3, 16, 16, 16, COMPRESSION_LZW, 2, FILLORDER_MSB2LSB},
    {"16-bit RGB Deflate 32 x 32", 3, 16, 32, 32, COMPRESSION_DEFLATE, 1, FILLORDER_MSB2LSB},
    {"RGB LZW 16 x 32, FillOrder 2", 3, 8, 16, 32, COMPRESSION_LZW, 1, FILLORDER_LSB2MSB},
};

constexpr uint32_t Width = 75, Length = 53;

uint8_t SampleByte(uint32_t x, uint32_t y, uint32_t sample, uint32_t byte) {
    return static_cast<uint8_t>((x * 7 + y * 13 + sample * 51 + byte * 3) ^ ((x + y) / 5));
}

void SetFields(TIFF* t, const PlaneTileCase& c, uint16_t planar) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, Width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, Length);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, c.Samples);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, c.Bits);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, planar);
    if (c.Samples == 4) {
        const uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
}

// The samples stored contiguous and uncompressed, in strips: the oracle.
bool WriteContiguous(const std::string& path, const PlaneTileCase& c) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (t == nullptr) return false;
    SetFields(t, c, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 8);
    const uint32_t bytes = c.Bits / 8;
    std::vector<uint8_t> row(static_cast<size_t>(Width) * c.Samples * bytes);
    bool ok = true;
    for (uint32_t y = 0; y < Length && ok; y++) {
        for (uint32_t x = 0; x < Width; x++) {
            for (uint32_t s = 0; s < c.Samples; s++) {
                for (uint32_t b = 0; b < bytes; b++) row[(x * c.Samples + s) * bytes + b] = SampleByte(x, y, s, b);
            }
        }
        ok = TIFFWriteScanline(t, row.data(), y, 0) == 1;
    }
    TIFFClose(t);
    return ok;
}

bool WritePlaneTiles(const std::string& path, const PlaneTileCase& c) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (t == nullptr) return false;
    SetFields(t, c, PLANARCONFIG_SEPARATE);
    TIFFSetField(t, TIFFTAG_TILEWIDTH, c.TileWidth);
    TIFFSetField(t, TIFFTAG_TILELENGTH, c.TileLength);
    TIFFSetField(t, TIFFTAG_COMPRESSION, c.Compression);
    TIFFSetField(t, TIFFTAG_FILLORDER, c.FillOrder);
    if (c.Predictor != 1) TIFFSetField(t, TIFFTAG_PREDICTOR, c.Predictor);
    const uint32_t bytes = c.Bits / 8;
    std::vector<uint8_t> tile(static_cast<size_t>(c.TileWidth) * c.TileLength * bytes);
    bool ok = true;
    for (uint32_t s = 0; s < c.Samples && ok; s++) {
        for (uint32_t ty = 0; ty < Length && ok; ty += c.TileLength) {
            for (uint32_t tx = 0; tx < Width && ok; tx += c.TileWidth) {
                for (uint32_t y = 0; y < c.TileLength; y++) {
                    for (uint32_t x = 0; x < c.TileWidth; x++) {
                        for (uint32_t b = 0; b < bytes; b++) {
                            tile[(y * c.TileWidth + x) * bytes + b] = SampleByte(tx + x, ty + y, s, b);
                        }
                    }
                }
                ok = TIFFWriteTile(t, tile.data(), tx, ty, 0, static_cast<uint16_t>(s)) >= 0;
            }
        }
    }
    TIFFClose(t);
    return ok;
}

struct TileSpan {
    uint64_t Offset, Count;
};

std::vector<TileSpan> TileSpans(const std::string& path) {
    std::vector<TileSpan> spans;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (t == nullptr) return spans;
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    if (TIFFGetField(t, TIFFTAG_TILEOFFSETS, &offsets) && TIFFGetField(t, TIFFTAG_TILEBYTECOUNTS, &counts)) {
        for (uint32_t i = 0; i < TIFFNumberOfTiles(t); i++) spans.push_back(TileSpan{offsets[i], counts[i]});
    }
    TIFFClose(t);
    return spans;
}

std::vector<char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(TileWorkersPlanes, EveryModeReadsAsSeriallyAndGivesThePixels) {
    for (const PlaneTileCase& c : Cases) {
        const std::string oracle = TempPath("planes-oracle.tif"), tiled = TempPath("planes-tiles.tif");
        ASSERT_TRUE(WriteContiguous(oracle, c)) << c.Name;
        ASSERT_TRUE(WritePlaneTiles(tiled, c)) << c.Name;
        ExpectWorkersAgree(c.Name, tiled);
        const Transcript expect = ReadAs(oracle, Scripts[0], -1);
        const Transcript whole = ReadAs(tiled, Scripts[0], 1);
        EXPECT_EQ(std::vector<uint32_t>{0u}, whole.Statuses) << c.Name;
        EXPECT_TRUE(whole.Bits == expect.Bits) << c.Name << ": the pixels";
        EXPECT_GT(whole.MostThreads, 0) << c.Name << ": no worker ran";
    }
}

// Each tile of each plane overwritten with garbage, or its second half
// zeroed: the first failing row in delivery order decides.
TEST(TileWorkersPlanes, DamageAtEveryTileOfEveryPlaneFailsAsSerially) {
    for (const PlaneTileCase& c : {Cases[0], Cases[2]}) {
        const std::string tiled = TempPath("planes-tiles.tif"), damaged = TempPath("planes-damaged.tif");
        ASSERT_TRUE(WritePlaneTiles(tiled, c)) << c.Name;
        const std::vector<char> bytes = FileBytes(tiled);
        const std::vector<TileSpan> spans = TileSpans(tiled);
        ASSERT_FALSE(spans.empty()) << c.Name;
        for (size_t k = 0; k < spans.size(); k++) {
            for (int half = 0; half < 2; half++) {
                std::vector<char> file = bytes;
                for (uint64_t i = half != 0 ? spans[k].Count / 2 : 0; i < spans[k].Count; i++) {
                    file[spans[k].Offset + i] = static_cast<char>(half != 0 ? 0 : 0xFF - i * 37);
                }
                WriteBytes(damaged, file);
                for (const ReadScript& s : {Scripts[0], Scripts[3], Scripts[6], Scripts[8]}) {
                    const std::string what = std::string(c.Name) + ", tile " + std::to_string(k) +
                                             (half != 0 ? " half zeroed, " : " garbage, ") + s.Name;
                    const Transcript serial = ReadAs(damaged, s, -1);
                    ExpectSameReads(what, serial, ReadAs(damaged, s, 1));
                    ExpectSameReads(what + ", workers ahead", serial, ReadAs(damaged, s, 2));
                }
            }
        }
    }
}

TEST(TileWorkersPlanes, StopAtEveryRowAsSerially) {
    const PlaneTileCase& c = Cases[2];
    const std::string tiled = TempPath("planes-tiles.tif");
    ASSERT_TRUE(WritePlaneTiles(tiled, c));
    for (const ReadScript& s : {Scripts[0], Scripts[2], Scripts[6], Scripts[8]}) {
        for (uint32_t stop = 1; stop <= Length + 1; stop++) {
            const std::string what = std::string(s.Name) + ", stopped at call " + std::to_string(stop);
            const Transcript serial = ReadAs(tiled, s, -1, stop);
            ExpectSameReads(what, serial, ReadAs(tiled, s, 1, stop));
            ExpectSameReads(what + ", workers ahead", serial, ReadAs(tiled, s, 2, stop));
        }
    }
}

}  // namespace

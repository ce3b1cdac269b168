// BigTIFF files from peers: `tiffcp -8` copies of the twin peer files (every
// compression and byte order, several strip layouts) read in every mode
// exactly as their classic originals, and tifffile's BigTIFF files give
// their stored pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "bitmap_expect.h"
#include "peer_cases.h"
#include "peer_files.h"
#include "peer_tools.h"
#include "read_call.h"
#include "temp_dir.h"

namespace {

using namespace peerread;

// Everything a read hands back, so that two reads can be compared whole.
struct Seen {
    uint32_t Result;
    std::vector<uint8_t> Header;
    std::vector<uint8_t> ColorTable;
    std::vector<uint8_t> Bits;
    uint16_t Predictor;
    bool operator==(const Seen& o) const {
        return Result == o.Result && Header == o.Header && ColorTable == o.ColorTable && Bits == o.Bits &&
               Predictor == o.Predictor;
    }
};

Seen SeenOf(const ReadOutcome& r) {
    const auto info = r.Header.begin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(r.Header.size()), 40);
    return Seen{r.Status, std::vector<uint8_t>(r.Header.begin(), info), r.ColorTable(), r.Bits, r.Extra.Predictor};
}

// Every mode on one file: whole reads at reductions 1 and 3, bands of about
// a third of the image from either end, and a window inside the image.
std::vector<Seen> EveryMode(const std::string& path) {
    std::vector<Seen> seen;
    ReadOutcome whole = WholeRead(path);
    seen.push_back(SeenOf(whole));
    seen.push_back(SeenOf(WholeRead(path, 3)));
    if (whole.Status != 0) return seen;
    const int32_t w = whole.Info().biWidth, h = whole.Info().biHeight;
    const uint16_t bits = whole.Info().biBitCount;
    const uint32_t entries = ColorTableEntries(bits);
    const int32_t band = RowStride(bits, w) * (h / 3 + 1);
    for (uint32_t mode : {static_cast<uint32_t>(ModeTopDown), static_cast<uint32_t>(ModeBottomUp)}) {
        for (uint32_t call = mode, n = 0; n < static_cast<uint32_t>(h) + 1; n++, call = ModeNextBand) {
            ReadOutcome r = BufferedRead(path, call, 1, band, entries);
            seen.push_back(SeenOf(r));
            if (r.Status != StatusMoreToCome) break;
        }
        CloseReadSide();
    }
    const uint32_t window[4] = {static_cast<uint16_t>(w / 4), static_cast<uint16_t>(h / 3),
                                static_cast<uint16_t>(w / 2), static_cast<uint16_t>(2 * h / 3)};
    const int32_t rows = window[3] - window[1] + 1;
    seen.push_back(SeenOf(WindowRead(path, window, RowStride(bits, window[2] - window[0] + 1) * rows, entries)));
    return seen;
}

class TiffcpBigTiff : public testing::TestWithParam<PeerRecipe> {};

TEST_P(TiffcpBigTiff, EveryModeReadsAsTheClassicFile) {
    if (PillowMissingFor(GetParam())) GTEST_SKIP() << "Pillow is not installed";
    std::string classic = PeerFileForTest(GetParam());
    ASSERT_FALSE(classic.empty());
    std::string big = TempPath(GetParam().Name + "-bigtiff.tif");
    ASSERT_EQ("", RunTiffcp("-8", classic, big));
    std::vector<Seen> expected = EveryMode(classic), actual = EveryMode(big);
    ASSERT_EQ(0u, expected[0].Result);
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); i++) EXPECT_TRUE(expected[i] == actual[i]) << "read " << i;
    EXPECT_EQ("", BitmapDifference(BitmapOf(StoredRaster(GetParam())), WholeRead(big).Image()));
}

INSTANTIATE_TEST_SUITE_P(Peers, TiffcpBigTiff, testing::ValuesIn(TwinPeerFiles()), PeerRecipeName());

struct TifffileCase {
    const char* Kind;
    uint32_t PixelBits;
    const char* ByteOrder;
    uint32_t RowsPerStrip;
};

std::string TifffileScript() {
    const char* source = std::getenv("VORTIFF_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/tests/peer/make_tifffile_bigtiff.py";
}

bool TifffileAvailable() {
    return std::system("/usr/bin/python3 -c 'import tifffile' >/dev/null 2>&1") == 0;
}

TEST(TifffileBigTiff, StoredPixelsAndColourMap) {
    if (!TifffileAvailable()) GTEST_SKIP() << "tifffile is not installed";
    const TifffileCase cases[] = {
        {"rgb", 24, "<", 0}, {"rgb", 24, ">", 2}, {"palette", 8, "<", 1},
        {"palette", 8, ">", 0}, {"cmyk", 32, "<", 3}, {"cmyk", 32, ">", 1},
    };
    for (const TifffileCase& c : cases) {
        TestImage image;
        image.Width = 11;
        image.Length = 7;
        image.PixelBits = c.PixelBits;
        image.Seed = c.PixelBits + c.RowsPerStrip;
        std::vector<std::vector<uint8_t>> rows = RandomRows(image);
        std::string raw = TempPath("tifffile.raw"), out = TempPath("tifffile-bigtiff.tif");
        {
            std::ofstream f(raw, std::ios::binary);
            for (const auto& row : rows) f.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
        }
        std::string command = "/usr/bin/python3 '" + TifffileScript() + "' --kind " + c.Kind + " --size 11 7 --byteorder '" +
                              c.ByteOrder + "' --rows-per-strip " + std::to_string(c.RowsPerStrip) + " --raw '" + raw +
                              "' '" + out + "'";
        SCOPED_TRACE(command);
        ASSERT_EQ(0, std::system(command.c_str()));
        ReadOutcome r = ReadTiff(out);
        ASSERT_EQ(StatusOk, r.Status);
        EXPECT_EQ(ExpectedBitmap(image, rows), r.Bits);
        if (c.PixelBits != 8) continue;
        // The table's entries from the map's high bytes: blue, green, red, 0.
        for (uint32_t i = 0; i < 256; i++) {
            auto high = [](uint32_t k) { return static_cast<uint8_t>(((k * 9973u) % 65536u) >> 8); };
            std::vector<uint8_t> want = {high(512 + i), high(256 + i), high(i), 0};
            std::vector<uint8_t> got(r.Header.begin() + 40 + 4 * i, r.Header.begin() + 44 + 4 * i);
            ASSERT_EQ(want, got) << "entry " << i;
        }
    }
}

}  // namespace

// Band reads of peer files: an image that does not fit the pixel buffer
// comes in bands, from the top down (mode 1) or from the bottom up (mode 2),
// each band a bitmap of its own that equals its rows of the whole image.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <tuple>

#include "peer_cases.h"
#include "peer_files.h"
#include "read_call.h"

namespace {

using namespace peerread;

struct Band {
    int32_t FirstRow;
    int32_t Rows;
};

// Bytes of pixel buffer offered, from the row stride and the whole image's size.
struct BufferCase {
    const char* Name;
    int32_t (*Bytes)(int32_t stride, int32_t whole);
};

const BufferCase Buffers[] = {
    {"OneRow", [](int32_t stride, int32_t) { return stride; }},
    {"ThreeRowsAndAHalf", [](int32_t stride, int32_t) { return 3 * stride + stride / 2; }},
    {"SevenRowsAndAByte", [](int32_t stride, int32_t) { return 7 * stride + 1; }},
    {"OneByteShort", [](int32_t, int32_t whole) { return whole - 1; }},
};

// Rows of a strip, or of a row of tiles.
uint32_t StripRows(const std::string& path, uint32_t height) {
    uint32_t rows = 0;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (t != nullptr) {
        TIFFGetFieldDefaulted(t, TIFFIsTiled(t) ? TIFFTAG_TILELENGTH : TIFFTAG_ROWSPERSTRIP, &rows);
        TIFFClose(t);
    }
    return std::min(rows, height);
}

// The bands a read must deliver, in order. Bottom-up bands hold whole strips
// (or rows of tiles) when one is shorter than a band, and the first one
// takes the rest.
std::vector<Band> BandsOf(uint32_t mode, int32_t height, int32_t stride, int32_t buffer, int32_t stripRows) {
    int32_t rows = buffer / stride;
    if (rows >= height) return {{0, height}};
    std::vector<Band> bands;
    if (mode == ModeTopDown) {
        for (int32_t first = 0; first < height; first += rows) bands.push_back({first, std::min(rows, height - first)});
        return bands;
    }
    if (stripRows < rows) rows -= rows % stripRows;
    int32_t rest = height % rows == 0 ? rows : height % rows;
    bands.push_back({height - rest, rest});
    for (int32_t first = height - rest - rows; first >= 0; first -= rows) bands.push_back({first, rows});
    return bands;
}

void PrintTo(const BufferCase& c, std::ostream* out) { *out << c.Name; }

// Reads the file in bands of the given buffer and expects each band to
// equal its rows of the whole image, nothing written past it.
void ExpectBands(const PeerRecipe& recipe, const std::string& path, uint32_t mode, int32_t buffer) {
    Bitmap whole = BitmapOf(StoredRaster(recipe));
    int32_t stride = RowStride(whole.BitCount, whole.Width);
    uint32_t entries = ColorTableEntries(whole.BitCount);
    std::vector<Band> bands =
        BandsOf(mode, whole.Height, stride, buffer, static_cast<int32_t>(StripRows(path, recipe.Height)));
    for (size_t i = 0; i < bands.size(); i++) {
        SCOPED_TRACE("band " + std::to_string(i) + " of " + std::to_string(bands.size()) + ": rows from " +
                     std::to_string(bands[i].FirstRow));
        uint32_t call = i == 0 ? mode : static_cast<uint32_t>(ModeNextBand);
        ReadOutcome band = BufferedRead(path, call, 1, buffer, entries);
        uint32_t expected = i + 1 < bands.size() ? static_cast<uint32_t>(StatusMoreToCome) : static_cast<uint32_t>(StatusOk);
        if (band.Status != expected) CloseReadSide();
        ASSERT_EQ(expected, band.Status);
        ASSERT_EQ(bands[i].Rows, band.Info().biHeight);
        EXPECT_EQ(whole.Width, band.Info().biWidth);
        EXPECT_EQ(ColorTableOf(RasterOf(recipe)), band.ColorTable());
        size_t used = static_cast<size_t>(bands[i].Rows) * static_cast<size_t>(stride);
        Bitmap image = band.Image();
        std::vector<uint8_t> past(image.Bytes.begin() + static_cast<std::ptrdiff_t>(used), image.Bytes.end());
        EXPECT_EQ(std::vector<uint8_t>(past.size(), UnwrittenByte), past) << "written past the band";
        image.Bytes.resize(used);
        Bitmap rows = Cropped(whole, 0, bands[i].FirstRow, whole.Width - 1, bands[i].FirstRow + bands[i].Rows - 1);
        EXPECT_EQ("", BitmapDifference(rows, image));
    }
}

class PeerBandRead : public ::testing::TestWithParam<std::tuple<PeerRecipe, BufferCase, uint32_t>> {};

TEST_P(PeerBandRead, BandsComeInOrderAndEachEqualsItsRows) {
    const PeerRecipe& recipe = std::get<0>(GetParam());
    if (PillowMissingFor(recipe)) GTEST_SKIP() << "the peer is not installed";
    std::string path = PeerFileForTest(recipe);
    ASSERT_FALSE(path.empty());
    Bitmap whole = BitmapOf(StoredRaster(recipe));
    int32_t stride = RowStride(whole.BitCount, whole.Width);
    ExpectBands(recipe, path, std::get<2>(GetParam()), std::get<1>(GetParam()).Bytes(stride, stride * whole.Height));
}

// Tiled files in bands of every height around the tile's: bands that end
// inside a row of tiles, on its last row, and one row past it.
struct TileBandCase {
    const char* Name;
    int32_t (*Rows)(int32_t tileLength);
};

const TileBandCase TileBands[] = {
    {"OneRow", [](int32_t) { return 1; }},
    {"HalfATile", [](int32_t t) { return t / 2; }},
    {"TileLessOne", [](int32_t t) { return t - 1; }},
    {"Tile", [](int32_t t) { return t; }},
    {"TilePlusOne", [](int32_t t) { return t + 1; }},
    {"TwoTilesLessOne", [](int32_t t) { return 2 * t - 1; }},
    {"TwoTilesPlusOne", [](int32_t t) { return 2 * t + 1; }},
};

void PrintTo(const TileBandCase& c, std::ostream* out) { *out << c.Name; }

class PeerTileBandRead : public ::testing::TestWithParam<std::tuple<PeerRecipe, TileBandCase, uint32_t>> {};

TEST_P(PeerTileBandRead, BandsAroundTheTileHeightEqualTheirRows) {
    const PeerRecipe& recipe = std::get<0>(GetParam());
    if (PillowMissingFor(recipe)) GTEST_SKIP() << "the peer is not installed";
    std::string path = PeerFileForTest(recipe);
    ASSERT_FALSE(path.empty());
    int32_t rows = std::get<1>(GetParam()).Rows(static_cast<int32_t>(recipe.TileLength));
    if (rows >= static_cast<int32_t>(recipe.Height)) GTEST_SKIP() << "one band holds the image";
    Bitmap whole = BitmapOf(StoredRaster(recipe));
    ExpectBands(recipe, path, std::get<2>(GetParam()), rows * RowStride(whole.BitCount, whole.Width));
}

std::string TileBandName(const ::testing::TestParamInfo<PeerTileBandRead::ParamType>& info) {
    const char* order = std::get<2>(info.param) == ModeTopDown ? "TopDown" : "BottomUp";
    return std::get<0>(info.param).Name + std::get<1>(info.param).Name + order;
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerTileBandRead,
                         ::testing::Combine(::testing::ValuesIn(TiledPeerFiles()), ::testing::ValuesIn(TileBands),
                                            ::testing::Values(ModeTopDown, ModeBottomUp)),
                         TileBandName);

std::string Name(const ::testing::TestParamInfo<PeerBandRead::ParamType>& info) {
    const char* order = std::get<2>(info.param) == ModeTopDown ? "TopDown" : "BottomUp";
    return std::get<0>(info.param).Name + std::get<1>(info.param).Name + order;
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerBandRead,
                         ::testing::Combine(::testing::ValuesIn(TwinPeerFiles()), ::testing::ValuesIn(Buffers),
                                            ::testing::Values(ModeTopDown, ModeBottomUp)),
                         Name);

}  // namespace

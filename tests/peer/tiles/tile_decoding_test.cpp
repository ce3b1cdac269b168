// Tiled files of any tile size, as libtiff reads them (TIFF 6.0's multiples
// of 16 and others), every compression, differenced or not, every depth and
// both byte orders: a whole read gives libtiff's per-tile decode and the
// rows the file was made from; windows on tile edges, reductions and bands
// of every height around the tile's give their part of those rows, with
// bands taken from the tile-row cache, whole or in part, and, past its
// budget, decoded again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "bitmap_expect.h"
#include "bitmap_stride.h"
#include "path_equivalence.h"
#include "peer_bitmap.h"
#include "read/tile_row_cache.h"
#include "read_call.h"
#include "temp_dir.h"
#include "tiled_tiff.h"
#include "vortiff.h"
#include "worker_reads.h"

namespace {

// zlib's stream of a tile at level 6 (empty if zlib fails).
std::vector<uint8_t> ZlibTile(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return {};
    packed.resize(size);
    return packed;
}

struct TileCase {
    const char* Name;
    uint32_t Bits, Width, Length;
    TileShape Shape;
    ByteOrder Order;
};

const TileCase kCases[] = {
    {"Rgb16x16None", 24, 50, 40, {16, 16, 1, 1}, ByteOrder::Little},
    {"Rgb7x5LzwPredictor", 24, 33, 21, {7, 5, 5, 2}, ByteOrder::Big},
    {"Rgb1x1PackBits", 24, 5, 4, {1, 1, CompressionPackBits, 1}, ByteOrder::Little},
    {"Rgb64x48LzwOneTileLargerThanTheImage", 24, 20, 9, {64, 48, 5, 1}, ByteOrder::Little},
    {"Cmyk13x3PackBitsPredictor", 32, 30, 10, {13, 3, CompressionPackBits, 2}, ByteOrder::Big},
    {"Palette8x17x1Lzw", 8, 40, 7, {17, 1, 5, 1}, ByteOrder::Little},
    {"Palette8x3x30NonePredictor", 8, 10, 31, {3, 30, 1, 2}, ByteOrder::Little},
    {"Palette4x5x7None", 4, 23, 15, {5, 7, 1, 1}, ByteOrder::Big},
    {"Palette4x16x16PackBits", 4, 37, 20, {16, 16, CompressionPackBits, 1}, ByteOrder::Little},
    {"Palette1x9x4Lzw", 1, 45, 13, {9, 4, 5, 1}, ByteOrder::Little},
    {"Palette1x32x16None", 1, 70, 33, {32, 16, 1, 1}, ByteOrder::Big},
    // Differencing of packed samples, which libtiff does not write: held
    // against the rows alone.
    {"Palette4x7x5LzwPredictor", 4, 23, 15, {7, 5, 5, 2}, ByteOrder::Little},
    {"Palette1x16x3NonePredictor", 1, 45, 13, {16, 3, 1, 2}, ByteOrder::Big},
    // Rows of a kilobyte and more: taken one by one, straight into the
    // bitmap where the pixels allow.
    {"Rgb352x8LzwPredictorLongRows", 24, 700, 20, {352, 8, 5, 2}, ByteOrder::Little},
    {"Cmyk256x16NoneLongRows", 32, 300, 40, {256, 16, 1, 1}, ByteOrder::Big},
    {"Rgb400x6PackBitsLongRows", 24, 410, 13, {400, 6, CompressionPackBits, 1}, ByteOrder::Little},
    {"Palette1x8192x4LzwLongRows", 1, 9000, 9, {8192, 4, 5, 1}, ByteOrder::Little},
    // Deflate, under both its numbers: a stream per tile.
    {"Rgb16x16Deflate", 24, 50, 40, {16, 16, 8, 1, 0x5A, ZlibTile}, ByteOrder::Little},
    {"Rgb7x5DeflatePredictor", 24, 33, 21, {7, 5, 8, 2, 0x5A, ZlibTile}, ByteOrder::Big},
    {"Cmyk13x3AdobeDeflatePredictor", 32, 30, 10, {13, 3, CompressionAdobeDeflate, 2, 0x5A, ZlibTile}, ByteOrder::Little},
    {"Palette8x17x1Deflate", 8, 40, 7, {17, 1, 8, 1, 0x5A, ZlibTile}, ByteOrder::Big},
    {"Palette4x16x16AdobeDeflate", 4, 37, 20, {16, 16, CompressionAdobeDeflate, 1, 0x5A, ZlibTile}, ByteOrder::Little},
    {"Palette1x9x4Deflate", 1, 45, 13, {9, 4, 8, 1, 0x5A, ZlibTile}, ByteOrder::Little},
    {"Rgb64x48DeflateOneTileLargerThanTheImage", 24, 20, 9, {64, 48, 8, 1, 0x5A, ZlibTile}, ByteOrder::Big},
    {"Rgb352x8DeflatePredictorLongRows", 24, 700, 20, {352, 8, 8, 2, 0x5A, ZlibTile}, ByteOrder::Little},
    {"Palette1x8192x4DeflateLongRows", 1, 9000, 9, {8192, 4, 8, 1, 0x5A, ZlibTile}, ByteOrder::Little},
};

struct Made {
    TestImage Image;
    std::vector<std::vector<uint8_t>> Rows;
    std::string Path;
};

Made MakeTiled(const TileCase& c) {
    Made m;
    m.Image = TestImage{c.Width, c.Length, c.Bits, 0, c.Bits * 31 + c.Width, c.Order};
    m.Rows = RandomRows(m.Image);
    m.Path = TiledTiff(m.Image, m.Rows, c.Shape).Write(TempPath(std::string("tiles-") + c.Name + ".tif"));
    return m;
}

int32_t StrideOf(const TestImage& image, uint32_t width) {
    return static_cast<int32_t>(BitmapRowStride(image.PixelBits, width));
}

class TileDecoding : public ::testing::TestWithParam<TileCase> {};

TEST_P(TileDecoding, WholeReadGivesLibtiffsTilesAndTheRows) {
    const Made m = MakeTiled(GetParam());
    const int32_t size = StrideOf(m.Image, m.Image.Width) * static_cast<int32_t>(m.Image.Length);
    const ReadOutcome own = BufferedRead(m.Path, ModeTopDown, 1, size, 256);
    ASSERT_EQ(0u, own.Status);
    EXPECT_EQ(1, own.Extra.Predictor) << "the reader undid the differencing";
    EXPECT_EQ(ExpectedBitmap(m.Image, m.Rows), own.Bits);
    // libtiff undoes differencing in the codecs that carry it (LZW and
    // Deflate here), of samples of 8 bits and more, and leaves it in
    // uncompressed and PackBits data; this library undoes it in tiles
    // whatever the compression, as hosts undo it in strips.
    PeerBitmap peer;
    std::vector<uint8_t> file = ReadWholeFile(m.Path);
    const uint16_t compression = GetParam().Shape.Compression;
    const bool carries = compression == CompressionLzw || compression == CompressionDeflate || compression == CompressionAdobeDeflate;
    const bool peerUndoes = GetParam().Shape.Predictor == PredictorNone || (carries && GetParam().Bits >= 8);
    ASSERT_EQ(peerUndoes ? PeerVerdict::Read : PeerVerdict::Skipped, ReadWithLibtiff(m.Path, file, 64u << 20, &peer));
    if (peerUndoes) {
        EXPECT_EQ(peer.Bits, own.Bits);
    }
}

TEST_P(TileDecoding, WindowsOnTileEdgesGiveTheirRectangle) {
    const TileCase& c = GetParam();
    const Made m = MakeTiled(c);
    const uint32_t tw = c.Shape.Width, tl = c.Shape.Length, w = c.Width, h = c.Length;
    struct Rect {
        uint32_t X0, Y0, X1, Y1;
    };
    // Corners on the edges of tiles, one pixel either side of them, and
    // inside one tile.
    const Rect rects[] = {
        {std::min(tw, w - 1), std::min(tl, h - 1), w - 1, h - 1},
        {tw > 0 ? std::min(tw - 1, w - 1) : 0, tl > 0 ? std::min(tl - 1, h - 1) : 0, std::min(2 * tw, w - 1),
         std::min(2 * tl, h - 1)},
        {std::min(tw + 1, w - 1), std::min(tl + 1, h - 1), std::min(3 * tw - 1, w - 1), std::min(2 * tl - 1, h - 1)},
        {0, 0, std::min(tw - 1, w - 1), std::min(tl - 1, h - 1)},
        {w / 3, h / 2, w / 3, h / 2},
        {0, h - 1, w - 1, h - 1},
    };
    for (Rect r : rects) {
        r.X1 = std::max(r.X0, r.X1);
        r.Y1 = std::max(r.Y0, r.Y1);
        SCOPED_TRACE(std::to_string(r.X0) + "," + std::to_string(r.Y0) + " to " + std::to_string(r.X1) + "," +
                     std::to_string(r.Y1));
        const int32_t size = StrideOf(m.Image, r.X1 - r.X0 + 1) * static_cast<int32_t>(r.Y1 - r.Y0 + 1);
        const uint32_t window[4] = {r.X0, r.Y0, r.X1, r.Y1};
        const ReadOutcome own = WindowRead(m.Path, window, size, 256);
        ASSERT_EQ(0u, own.Status);
        EXPECT_EQ(ExpectedBitmap(m.Image, m.Rows, 1, r.Y0, r.Y1, r.X0, r.X1), own.Bits);
    }
}

TEST_P(TileDecoding, ReductionsGiveEveryRthRowAndColumn) {
    const TileCase& c = GetParam();
    const Made m = MakeTiled(c);
    for (uint32_t r : {2u, 3u, c.Shape.Width, c.Shape.Length + 1, 1000u}) {
        if (r < 2 || r > 1000) continue;  // the reductions a read takes
        SCOPED_TRACE("reduction " + std::to_string(r));
        const uint32_t w = (c.Width - 1) / r + 1, h = (c.Length - 1) / r + 1;
        const ReadOutcome own =
            BufferedRead(m.Path, ModeTopDown, static_cast<int32_t>(r), StrideOf(m.Image, w) * static_cast<int32_t>(h), 256);
        ASSERT_EQ(0u, own.Status);
        EXPECT_EQ(ExpectedBitmap(m.Image, m.Rows, r), own.Bits);
    }
}

// Every band's buffer, one after another: each band's rows bottom up at its
// start, the rest of the buffer untouched.
std::vector<uint8_t> ExpectedBands(const Made& m, uint32_t mode, uint32_t bandRows, uint32_t tileLength,
                                   int32_t size) {
    const uint32_t h = m.Image.Length;
    std::vector<std::pair<uint32_t, uint32_t>> bands;  // first row, rows
    if (mode == ModeTopDown) {
        for (uint32_t first = 0; first < h; first += bandRows) bands.push_back({first, std::min(bandRows, h - first)});
    } else {
        if (tileLength < bandRows) bandRows -= bandRows % tileLength;
        const uint32_t rest = h % bandRows == 0 ? bandRows : h % bandRows;
        bands.push_back({h - rest, rest});
        for (int64_t first = static_cast<int64_t>(h) - rest - bandRows; first >= 0; first -= bandRows) {
            bands.push_back({static_cast<uint32_t>(first), bandRows});
        }
    }
    std::vector<uint8_t> out;
    for (const auto& b : bands) {
        std::vector<uint8_t> buffer(static_cast<size_t>(size), 0xEE);
        std::vector<uint8_t> rows = ExpectedBitmap(m.Image, m.Rows, 1, b.first, b.first + b.second - 1);
        std::copy(rows.begin(), rows.end(), buffer.begin());
        out.insert(out.end(), buffer.begin(), buffer.end());
    }
    return out;
}

TEST_P(TileDecoding, BandsAroundTheTileHeightGiveTheirRowsWithAndWithoutTheCache) {
    const TileCase& c = GetParam();
    const Made m = MakeTiled(c);
    const uint32_t tl = c.Shape.Length;
    const int32_t stride = StrideOf(m.Image, c.Width);
    // The whole row of tiles held, three rows of it (bands of more decode
    // straight into the host's rows), or none.
    for (uint64_t budget : {TileRowCacheBudget, uint64_t{3} * static_cast<uint64_t>(stride), uint64_t{0}}) {
        const uint64_t kept = TileRowCacheBudget;
        TileRowCacheBudget = budget;
        for (uint32_t rows : {1u, tl > 1 ? tl - 1 : 1u, tl, tl + 1, 2 * tl + 1, tl / 2 + 1}) {
            if (rows >= c.Length) continue;
            for (uint32_t mode : {ModeTopDown, ModeBottomUp}) {
                SCOPED_TRACE(std::to_string(rows) + " rows, mode " + std::to_string(mode) + ", budget " +
                             std::to_string(budget));
                const int32_t size = stride * static_cast<int32_t>(rows);
                BandedRead read = ReadInBands(m.Path, mode, 1, size);
                EXPECT_EQ(0u, read.Status);
                EXPECT_EQ(ExpectedBands(m, mode, rows, tl, size), read.Bits);
            }
        }
        TileRowCacheBudget = kept;
    }
}

// Every call of every mode (bands through the tile-row cache among them)
// gives the same with tile workers forced on as with them off.
TEST_P(TileDecoding, WorkersReadAsSerially) {
    const Made m = MakeTiled(GetParam());
    ExpectWorkersAgree(GetParam().Name, m.Path);
}

INSTANTIATE_TEST_SUITE_P(Tiles, TileDecoding, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TileCase>& info) { return std::string(info.param.Name); });

}  // namespace

// Deflate strips (compressions 8 and 32946) through ReadTIFF: zlib's streams
// of every depth, both byte orders and several settings give the rows they
// hold; damaged streams end in their status with the rows before delivered;
// a reduced read passes over strips it does not need; bottom-up bands inside
// one large strip start from notes, which are released when the read ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap_expect.h"
#include "compressed_tiff.h"
#include "platform/faults.h"
#include "raster_bitmap.h"
#include "read_call.h"
#include "temp_dir.h"
#include "vortiff.h"
#include "zlib_streams.h"

namespace {

constexpr uint16_t Deflate = 8;
constexpr uint16_t OldDeflate = CompressionAdobeDeflate;

// A whole read (mode 1, or the given reduction) into buffers of exactly the
// queried size; the input closed and the tables released after it.
ReadOutcome ReadWhole(const std::string& path, int32_t reduction = 1) {
    ReadOutcome query = QueryTiff(path, reduction);
    EXPECT_EQ(0u, query.Status) << path;
    if (query.Status != 0) return ReadOutcome{};
    ReadOutcome o = BufferedRead(path, ModeTopDown, reduction, query.BufferSize,
                                 peerread::ColorTableEntries(query.BitCount()));
    EXPECT_EQ(0, OpenFileCount());
    EXPECT_EQ(0, LiveBlockCount());
    return o;
}

std::vector<std::vector<uint8_t>> Compressed(const std::vector<std::vector<uint8_t>>& strips, const ZlibSettings& s) {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& strip : strips) out.push_back(ZlibCompress(strip, s));
    return out;
}

struct ImageCase {
    std::string Name;
    uint32_t Bits;
    uint32_t Width;
    uint32_t Length;
    uint32_t RowsPerStrip;
    ByteOrder Order;
    uint16_t Compression;
    ZlibSettings Zlib;
};

class DeflateImages : public ::testing::TestWithParam<ImageCase> {};

TEST_P(DeflateImages, GiveTheRowsTheirStreamsHold) {
    const ImageCase& c = GetParam();
    TestImage image;
    image.Width = c.Width;
    image.Length = c.Length;
    image.PixelBits = c.Bits;
    image.RowsPerStrip = c.RowsPerStrip;
    image.Order = c.Order;
    image.Seed = c.Width * 31 + c.Bits;
    const auto rows = RandomRows(image);
    const auto strips = Compressed(StripsOfRows(image, rows), c.Zlib);
    const std::string path = CompressedTiff(image, c.Compression, strips).Write(TempPath(c.Name + ".tif"));
    ReadOutcome whole = ReadWhole(path);
    EXPECT_EQ(0u, whole.Status);
    EXPECT_EQ(ExpectedBitmap(image, rows), whole.Bits);
    ReadOutcome reduced = ReadWhole(path, 3);
    EXPECT_EQ(0u, reduced.Status);
    EXPECT_EQ(ExpectedBitmap(image, rows, 3), reduced.Bits);
}

const ZlibSettings Level6{6, 0, 15, 0};

INSTANTIATE_TEST_SUITE_P(
    Kinds, DeflateImages,
    ::testing::Values(ImageCase{"Palette1", 1, 77, 30, 7, ByteOrder::Little, Deflate, Level6},
                      ImageCase{"Palette4Big", 4, 33, 21, 4, ByteOrder::Big, Deflate, Level6},
                      ImageCase{"Palette8OldNumber", 8, 40, 25, 6, ByteOrder::Little, OldDeflate, Level6},
                      ImageCase{"Rgb24OneStrip", 24, 64, 40, 0, ByteOrder::Little, Deflate, Level6},
                      ImageCase{"Rgb24Stored", 24, 19, 9, 2, ByteOrder::Big, Deflate, ZlibSettings{0, 0, 15, 0}},
                      ImageCase{"Rgb24FixedCodes", 24, 19, 9, 3, ByteOrder::Little, Deflate, ZlibSettings{6, 4, 15, 0}},
                      ImageCase{"Rgb24SmallWindow", 24, 300, 12, 12, ByteOrder::Little, Deflate, ZlibSettings{9, 0, 9, 0}},
                      ImageCase{"Rgb24EmptyBlocks", 24, 50, 16, 8, ByteOrder::Little, Deflate, ZlibSettings{6, 0, 15, 37}},
                      ImageCase{"Cmyk32Big", 32, 17, 11, 5, ByteOrder::Big, OldDeflate, ZlibSettings{1, 0, 15, 0}}),
    [](const ::testing::TestParamInfo<ImageCase>& i) { return i.param.Name; });

// An 8-bit palette image of two strips of four rows, the first strip's zlib
// stream handed to damage() before it is stored.
struct DamageCase {
    std::string Name;
    void (*Damage)(std::vector<uint8_t>& stream);
    uint32_t Status;
    uint32_t RowsDelivered;  // from the top
};

// An 8-bit palette image of random rows.
TestImage Palette8(uint32_t width, uint32_t length, uint32_t rowsPerStrip, uint32_t seed = 1) {
    TestImage image;
    image.Width = width;
    image.Length = length;
    image.RowsPerStrip = rowsPerStrip;
    image.Seed = seed;
    return image;
}

class DeflateDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DeflateDamage, EndsInItsStatusWithTheRowsBefore) {
    const DamageCase& c = GetParam();
    const TestImage image = Palette8(64, 8, 4);
    const auto rows = RandomRows(image);
    auto strips = Compressed(StripsOfRows(image, rows), Level6);
    c.Damage(strips[0]);
    const std::string path = CompressedTiff(image, Deflate, strips).Write(TempPath(c.Name + ".tif"));
    ReadOutcome o = ReadWhole(path);
    EXPECT_EQ(c.Status, o.Status);
    const size_t stride = BitmapStride(image);
    const std::vector<uint8_t> expected = ExpectedBitmap(image, rows);
    ASSERT_EQ(expected.size(), o.Bits.size());
    EXPECT_EQ(TopRows(expected, stride, c.RowsDelivered), TopRows(o.Bits, stride, c.RowsDelivered));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, DeflateDamage,
    ::testing::Values(
        DamageCase{"WrongChecksum", [](std::vector<uint8_t>& s) { s.back() ^= 1; }, 7, 4},
        DamageCase{"ChecksumMissing", [](std::vector<uint8_t>& s) { s.erase(s.end() - 4, s.end()); }, 0, 8},
        DamageCase{"BytesAfterTheStream", [](std::vector<uint8_t>& s) { s.insert(s.end(), 100, 0x55); }, 0, 8},
        DamageCase{"EndsBeforeItsRows", [](std::vector<uint8_t>& s) { s.erase(s.begin() + static_cast<std::ptrdiff_t>(s.size() / 2), s.end()); }, 6, 0},
        DamageCase{"PresetDictionary", [](std::vector<uint8_t>& s) { s[1] = 0xBB; }, 7, 0},  // 0x78BB: FDICT, check ok
        // 0x7918: method 9 with a check that holds, so only the method is wrong.
        DamageCase{"NotDeflate", [](std::vector<uint8_t>& s) { s[0] = 0x79; s[1] = 0x18; }, 7, 0},
        DamageCase{"BadHeaderCheck", [](std::vector<uint8_t>& s) { s[1] ^= 1; }, 7, 0},
        DamageCase{"ReservedBlockType", [](std::vector<uint8_t>& s) { s[2] = 0x07; }, 7, 0}),
    [](const ::testing::TestParamInfo<DamageCase>& i) { return i.param.Name; });

// A reduction of 4 takes rows 0 and 4 of an image in strips of one row: the
// damaged strips between are never read, so they fail nothing.
TEST(DeflateRead, ReductionPassesOverStripsItDoesNotNeed) {
    const TestImage image = Palette8(16, 8, 1);
    const auto rows = RandomRows(image);
    auto strips = Compressed(StripsOfRows(image, rows), Level6);
    for (size_t k : {1, 2, 3, 5, 6, 7}) strips[k] = {0x00, 0x01, 0x02};
    const std::string path = CompressedTiff(image, Deflate, strips).Write(TempPath("reduced.tif"));
    ReadOutcome o = ReadWhole(path, 4);
    EXPECT_EQ(0u, o.Status);
    EXPECT_EQ(ExpectedBitmap(image, rows, 4), o.Bits);
}

// Bottom-up bands of one large strip: every band equals its rows of the
// whole image, and the notes it took are gone once the read ends.
TEST(DeflateRead, BottomUpBandsInsideOneStripGiveTheWholeImage) {
    const TestImage image = Palette8(500, 300, 0, 9);
    const auto rows = RandomRows(image);
    const std::string path =
        CompressedTiff(image, Deflate, Compressed(StripsOfRows(image, rows), Level6)).Write(TempPath("bands.tif"));
    const std::vector<uint8_t> expected = ExpectedBitmap(image, rows);
    const size_t stride = BitmapStride(image);
    for (uint32_t bandRows : {1u, 7u, 64u, 299u}) {
        SCOPED_TRACE(bandRows);
        std::vector<uint8_t> got(expected.size(), 0xEE);
        const int32_t bandSize = static_cast<int32_t>(stride * bandRows);
        uint32_t bottom = image.Length;  // the rows below this one are in got
        ReadOutcome r = BufferedRead(path, ModeBottomUp, 1, bandSize, 256);
        for (;;) {
            ASSERT_TRUE(r.Status == 0 || r.Status == StatusMoreToCome) << r.Status;
            const uint32_t n = static_cast<uint32_t>(r.Height());
            ASSERT_LE(n, bottom);
            bottom -= n;
            // The band's rows, bottom-up, are image rows bottom .. bottom + n - 1.
            std::memcpy(got.data() + (image.Length - bottom - n) * stride, r.Bits.data(), n * stride);
            if (r.Status == 0) break;
            r = ReadNextBand(bandSize);
        }
        EXPECT_EQ(0u, bottom);
        EXPECT_EQ(expected, got);
        EXPECT_EQ(0, LiveBlockCount());
        EXPECT_EQ(0, OpenFileCount());
    }
}

}  // namespace

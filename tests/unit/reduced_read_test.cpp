// Reduced reads pass over the strips that hold no stored row and the rows
// after a strip's last stored one: they must still give the whole read's
// rows, and damage in what they pass over must not fail them, while damage
// in a strip they need fails them as it fails the whole read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap_expect.h"
#include "compressed_tiff.h"
#include "lzw_stream_builder.h"
#include "packbits_encoder.h"
#include "raster_bitmap.h"
#include "read_call.h"
#include "temp_dir.h"
#include "vortiff.h"

namespace {

struct Kind {
    uint32_t Bits;
    uint16_t Compression;
};

const Kind Kinds[] = {{4, 1}, {8, 1}, {24, 1}, {8, CompressionLzw}, {24, CompressionLzw}, {1, CompressionPackBits},
                      {32, CompressionPackBits}};

std::vector<uint8_t> Encode(uint16_t compression, const std::vector<uint8_t>& raw) {
    if (compression == CompressionLzw) return LzwEncode(raw);
    if (compression == CompressionPackBits) return PackBitsEncode(raw);
    return raw;
}

std::string Name(const Kind& k, const TestImage& image, uint32_t r) {
    return std::to_string(k.Bits) + "-bit compression " + std::to_string(k.Compression) + ", " +
           std::to_string(image.RowsPerStrip) + " rows per strip, reduction " + std::to_string(r);
}

TestImage ImageOf(const Kind& k, uint32_t rowsPerStrip) {
    TestImage image;
    image.Width = 13;  // no multiple of any reduction used: the column counter runs across rows
    image.Length = 14;
    image.PixelBits = k.Bits;
    image.RowsPerStrip = rowsPerStrip;
    image.Seed = rowsPerStrip * 7 + k.Bits;
    return image;
}

std::vector<std::vector<uint8_t>> EncodedStrips(const Kind& k, const TestImage& image,
                                                const std::vector<std::vector<uint8_t>>& rows) {
    std::vector<std::vector<uint8_t>> strips = StripsOfRows(image, rows);
    for (auto& s : strips) s = Encode(k.Compression, s);
    return strips;
}

// The whole image at a reduction, into buffers of exactly its size.
ReadOutcome ReadFile(const std::vector<uint8_t>& file, int32_t reduction) {
    std::string path = TempPath("reduced.tif");
    WriteWholeFile(path, file);
    return WholeRead(path, reduction);
}

// Damage that makes any read of a strip fail: too short for one row, or (LZW)
// a first code that no table holds.
std::vector<uint8_t> Damaged(uint16_t compression) {
    if (compression == CompressionLzw) return {0xFF, 0xFF, 0xFF, 0xFF};
    return {0x00};
}

TEST(ReducedRead, EveryReductionGivesTheWholeReadsRows) {
    for (const Kind& k : Kinds) {
        for (uint32_t rps : {1u, 2u, 3u, 5u, 14u}) {
            TestImage image = ImageOf(k, rps);
            auto rows = RandomRows(image);
            std::vector<uint8_t> file = CompressedTiff(image, k.Compression, EncodedStrips(k, image, rows)).Build();
            for (uint32_t r : {2u, 3u, 4u, 7u, 13u, 14u, 20u}) {
                ReadOutcome got = ReadFile(file, static_cast<int32_t>(r));
                ASSERT_EQ(0u, got.Status) << Name(k, image, r);
                EXPECT_EQ(ExpectedBitmap(image, rows, r), got.Bits) << Name(k, image, r);
            }
        }
    }
}

// A strip k holds a stored row when one of its rows is a multiple of r.
bool HoldsStoredRow(const TestImage& image, uint32_t k, uint32_t r) {
    for (uint32_t y = k * image.RowsPerStrip; y < (k + 1) * image.RowsPerStrip && y < image.Length; y++) {
        if (y % r == 0) return true;
    }
    return false;
}

TEST(ReducedRead, DamageOnlyInPassedOverStripsDoesNotFailTheRead) {
    for (const Kind& k : Kinds) {
        for (uint32_t rps : {1u, 2u}) {
            for (uint32_t r : {3u, 4u}) {
                TestImage image = ImageOf(k, rps);
                auto rows = RandomRows(image);
                auto strips = EncodedStrips(k, image, rows);
                for (uint32_t s = 0; s < strips.size(); s++) {
                    if (!HoldsStoredRow(image, s, r)) strips[s] = Damaged(k.Compression);
                }
                std::vector<uint8_t> file = CompressedTiff(image, k.Compression, strips).Build();
                EXPECT_NE(0u, ReadFile(file, 1).Status) << Name(k, image, r);
                ReadOutcome got = ReadFile(file, static_cast<int32_t>(r));
                ASSERT_EQ(0u, got.Status) << Name(k, image, r);
                EXPECT_EQ(ExpectedBitmap(image, rows, r), got.Bits) << Name(k, image, r);
            }
        }
    }
}

// Strips of 3 rows at reduction 2: strips 0 and 2 store their first and last
// rows, strip 1 only its middle one. A strip cut after its last stored row
// reads; a strip needed for a stored row fails as in the whole read.
TEST(ReducedRead, RowsAfterAStripsLastStoredRowAreNotRead) {
    for (const Kind& k : Kinds) {
        TestImage image = ImageOf(k, 3);
        auto rows = RandomRows(image);
        auto strips = EncodedStrips(k, image, rows);
        // Strip 1 (rows 3 to 5) keeps rows 3 and 4 only.
        std::vector<std::vector<uint8_t>> firstTwo(rows.begin() + 3, rows.begin() + 5);
        std::vector<uint8_t> raw;
        for (const auto& row : firstTwo) raw.insert(raw.end(), row.begin(), row.end());
        strips[1] = Encode(k.Compression, raw);
        std::vector<uint8_t> file = CompressedTiff(image, k.Compression, strips).Build();
        const std::string name = Name(k, image, 2);
        EXPECT_NE(0u, ReadFile(file, 1).Status) << name;
        ReadOutcome got = ReadFile(file, 2);
        ASSERT_EQ(0u, got.Status) << name;
        EXPECT_EQ(ExpectedBitmap(image, rows, 2), got.Bits) << name;

        strips[1] = Damaged(k.Compression);
        file = CompressedTiff(image, k.Compression, strips).Build();
        uint32_t whole = ReadFile(file, 1).Status;
        EXPECT_NE(0u, whole) << name;
        EXPECT_EQ(whole, ReadFile(file, 2).Status) << name << ": a needed strip damaged";
    }
}

// Wide rows, so that a reduced read seeks past dropped rows inside a strip and
// past whole strips, and sizes what it fetches after each seek to the stored
// rows that follow: its bitmap must be the whole read's, sub-sampled here,
// whatever the strips' order in the file.
struct Layout {
    uint32_t Bits;
    uint16_t Compression;
    uint32_t Width;
};

const Layout WideKinds[] = {{8, 1, 2601}, {24, 1, 1001}, {1, 1, 20011}, {4, 1, 5003}, {8, CompressionLzw, 2601},
                            {24, CompressionLzw, 1001}};

// The image with its strips stored in the file in reverse order when asked.
std::vector<uint8_t> WideFile(const Layout& k, const TestImage& image, const std::vector<std::vector<uint8_t>>& strips,
                              bool reversed) {
    if (!reversed) return CompressedTiff(image, k.Compression, strips).Build();
    TiffBuilder b(image.Order);
    std::vector<uint32_t> offsets(strips.size()), counts(strips.size());
    for (size_t i = strips.size(); i-- > 0;) {
        offsets[i] = b.AddData(strips[i]);
        counts[i] = static_cast<uint32_t>(strips[i].size());
    }
    b.Tag(TagImageWidth, TypeLong, {image.Width}).Tag(TagImageLength, TypeLong, {image.Length});
    b.Tag(TagCompression, TypeShort, {k.Compression});
    if (image.PixelBits <= 8) {
        b.Tag(TagBitsPerSample, TypeShort, {image.PixelBits}).Tag(TagPhotometric, TypeShort, {PhotometricPalette});
        b.Tag(TagSamplesPerPixel, TypeShort, {1});
        b.Tag(TagColorMap, TypeShort, std::vector<uint32_t>(3u << image.PixelBits, 0x8000));
    } else {
        b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8}).Tag(TagPhotometric, TypeShort, {PhotometricRgb});
        b.Tag(TagSamplesPerPixel, TypeShort, {3});
    }
    b.Tag(TagStripOffsets, TypeLong, offsets).Tag(TagRowsPerStrip, TypeLong, {image.RowsPerStrip});
    b.Tag(TagStripByteCounts, TypeLong, counts);
    return b.Build();
}

// Every r-th row and column of a whole bottom-up bitmap, as a reduced read
// lays it out.
std::vector<uint8_t> SubSampled(const TestImage& image, const std::vector<uint8_t>& whole, uint32_t r) {
    const peerread::Bitmap bitmap{static_cast<int32_t>(image.Width), static_cast<int32_t>(image.Length),
                                  static_cast<uint16_t>(image.PixelBits), whole};
    return peerread::Subsampled(bitmap, static_cast<int32_t>(r)).Bytes;
}

TEST(ReducedRead, WideRowsGiveTheWholeReadSubSampled) {
    for (const Layout& k : WideKinds) {
        for (uint32_t rps : {1u, 2u, 3u, 9u}) {
            for (uint32_t length : {37u, 23u}) {
                for (bool reversed : {false, true}) {
                    TestImage image;
                    image.Width = k.Width;
                    image.Length = length;
                    image.PixelBits = k.Bits;
                    image.RowsPerStrip = rps;
                    image.Seed = rps * 31 + length + k.Bits;
                    auto rows = RandomRows(image);
                    std::vector<std::vector<uint8_t>> strips = StripsOfRows(image, rows);
                    for (auto& strip : strips) strip = Encode(k.Compression, strip);
                    std::vector<uint8_t> file = WideFile(k, image, strips, reversed);
                    ReadOutcome whole = ReadFile(file, 1);
                    ASSERT_EQ(0u, whole.Status);
                    for (uint32_t r : {2u, 4u, 8u}) {
                        const std::string name = Name(Kind{k.Bits, k.Compression}, image, r) + ", " +
                                                 std::to_string(length) + " rows" + (reversed ? ", strips reversed" : "");
                        ReadOutcome got = ReadFile(file, static_cast<int32_t>(r));
                        ASSERT_EQ(0u, got.Status) << name;
                        EXPECT_EQ(SubSampled(image, whole.Bits, r), got.Bits) << name;
                    }
                }
            }
        }
    }
}

// A strip cut inside a stored row fails a reduced read as it fails the whole
// read, whether the read reaches that row by a seek or reading on; cut after
// its last stored row, it fails only the whole read.
TEST(ReducedRead, AStripCutInsideAStoredRowFailsAsTheWholeRead) {
    for (const Layout& k : WideKinds) {
        if (k.Compression != CompressionNone) continue;  // cut compressed strips are covered above
        TestImage image;
        image.Width = k.Width;
        image.Length = 37;
        image.PixelBits = k.Bits;
        image.RowsPerStrip = 9;
        auto rows = RandomRows(image);
        const uint32_t rowBytes = image.FileRowBytes();
        for (uint32_t r : {2u, 4u, 8u}) {
            // Strip 2 holds rows 18 to 26; its first stored row is the first multiple of r there.
            const uint32_t stored = (18 + r - 1) / r * r;
            for (bool inStoredRow : {true, false}) {
                std::vector<std::vector<uint8_t>> strips = StripsOfRows(image, rows);
                uint32_t lastStored = stored;
                while (lastStored + r <= 26) lastStored += r;
                const uint32_t keep = inStoredRow ? (stored - 18) * rowBytes + rowBytes / 2 : (lastStored - 17) * rowBytes;
                if (!inStoredRow && lastStored == 26) continue;  // no row after the last stored one to cut
                strips[2].resize(keep);
                std::vector<uint8_t> file = CompressedTiff(image, k.Compression, strips).Build();
                const std::string name = Name(Kind{k.Bits, k.Compression}, image, r) +
                                         (inStoredRow ? ", cut in a stored row" : ", cut after the last stored row");
                const uint32_t whole = ReadFile(file, 1).Status;
                EXPECT_NE(0u, whole) << name;
                ReadOutcome got = ReadFile(file, static_cast<int32_t>(r));
                if (inStoredRow) {
                    EXPECT_EQ(whole, got.Status) << name;
                } else {
                    ASSERT_EQ(0u, got.Status) << name;
                    EXPECT_EQ(ExpectedBitmap(image, rows, r), got.Bits) << name;
                }
            }
        }
    }
}

}  // namespace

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

struct Outcome {
    uint32_t Status = 0xFFFFFFFF;
    std::vector<uint8_t> Bits;
};

// The whole image at a reduction, into a buffer of exactly its size.
Outcome ReadFile(const std::vector<uint8_t>& file, int32_t reduction) {
    std::string path = TempPath("reduced.tif");
    WriteWholeFile(path, file);
    Outcome o;
    std::vector<uint8_t> header(40 + 1024);
    TIFFExtraInfo extra{};
    int32_t size = 0;
    o.Status = ReadTIFF(path.c_str(), ModeQuery, reduction, &size, &extra, header.data(), nullptr, nullptr);
    if (o.Status != 0) return o;
    o.Bits.assign(static_cast<size_t>(size), 0);
    o.Status = ReadTIFF(path.c_str(), ModeTopDown, reduction, &size, &extra, header.data(), o.Bits.data(), nullptr);
    return o;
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
                Outcome got = ReadFile(file, static_cast<int32_t>(r));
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
                Outcome got = ReadFile(file, static_cast<int32_t>(r));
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
        Outcome got = ReadFile(file, 2);
        ASSERT_EQ(0u, got.Status) << name;
        EXPECT_EQ(ExpectedBitmap(image, rows, 2), got.Bits) << name;

        strips[1] = Damaged(k.Compression);
        file = CompressedTiff(image, k.Compression, strips).Build();
        uint32_t whole = ReadFile(file, 1).Status;
        EXPECT_NE(0u, whole) << name;
        EXPECT_EQ(whole, ReadFile(file, 2).Status) << name << ": a needed strip damaged";
    }
}

}  // namespace

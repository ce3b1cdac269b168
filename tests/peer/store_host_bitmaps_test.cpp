// Bitmaps as hosts pass them: a top-down bitmap (negative biHeight) and a
// biSizeImage holding the true size. Each is stored whole and in parts,
// then read by libtiff (no message, exact rows) and by Pillow (exact pixels):
// the stored file must be the image the bitmap shows, not its mirror.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "api_binding.h"
#include "peer_tools.h"
#include "store_bitmap.h"
#include "temp_dir.h"

namespace {

uint32_t LibtiffMessages = 0;

void CountMessage(const char*, const char*, va_list) { LibtiffMessages++; }

// The same rows with the top row first in memory, and biHeight negative.
StoreBitmap TopDown(const StoreBitmap& b) {
    StoreBitmap t = b;
    t.Bits.clear();
    for (int32_t y = 0; y < b.Height; y++) t.Bits.insert(t.Bits.end(), b.TopRow(y), b.TopRow(y) + b.Stride());
    SetField32(t, FieldHeight, static_cast<uint32_t>(-b.Height));
    return t;
}

StoreBitmap WithSizeImage(StoreBitmap b) {
    SetField32(b, FieldSizeImage, static_cast<uint32_t>(b.Bits.size()));
    return b;
}

struct HostCase {
    const char* Name;
    StoreBitmap (*Shape)(const StoreBitmap&);  // the host's form of a part
};

StoreBitmap AsTopDown(const StoreBitmap& b) { return TopDown(b); }
StoreBitmap AsSized(const StoreBitmap& b) { return WithSizeImage(b); }
StoreBitmap AsSizedTopDown(const StoreBitmap& b) { return WithSizeImage(TopDown(b)); }

const HostCase HostCases[] = {
    {"top-down", AsTopDown},
    {"true biSizeImage", AsSized},
    {"top-down with true biSizeImage", AsSizedTopDown},
};

// Stores the parts (heights, top part first) in the host's form; the
// parts' forms alternate with the plain bottom-up one when mixed.
void StoreParts(const std::string& path, const StoreBitmap& whole, const std::vector<int32_t>& parts,
                const HostCase& host, uint32_t mode, bool mixed) {
    int32_t first = 0;
    for (size_t i = 0; i < parts.size(); i++) {
        bool last = i + 1 == parts.size();
        StoreBitmap part = BitmapRows(whole, first, parts[i]);
        if (!mixed || i % 2 == 0) part = host.Shape(part);
        uint32_t status =
            Api().Store(path.c_str(), last ? mode : mode + 100, TIFFExtraInfo{}, part.Header.data(), part.Bits.data(),
                        nullptr);
        ASSERT_EQ(last ? 0u : 100u, status) << "part " << i;
        first += parts[i];
    }
}

std::vector<uint8_t> LibtiffRows(const std::string& path) {
    LibtiffMessages = 0;
    TIFFErrorHandler error = TIFFSetErrorHandler(CountMessage);
    TIFFErrorHandler warning = TIFFSetWarningHandler(CountMessage);
    std::vector<uint8_t> rows;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif != nullptr) {
        std::vector<uint8_t> strip(static_cast<size_t>(TIFFStripSize(tif)));
        for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); s++) {
            tmsize_t got = TIFFReadEncodedStrip(tif, s, strip.data(), -1);
            if (got < 0) break;
            rows.insert(rows.end(), strip.begin(), strip.begin() + got);
        }
        TIFFClose(tif);
    }
    TIFFSetErrorHandler(error);
    TIFFSetWarningHandler(warning);
    return rows;
}

// What Pillow decodes: one byte per index for palette images, else the samples.
std::vector<uint8_t> PillowPixels(const StoreBitmap& b) {
    if (b.BitCount > 8) return ExpectedTiffRows(b);
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < b.Height; y++) {
        const uint8_t* row = b.TopRow(y);
        for (int32_t x = 0; x < b.Width; x++) {
            uint32_t bit = static_cast<uint32_t>(x) * b.BitCount;
            uint32_t shift = 8 - b.BitCount - bit % 8;
            out.push_back(static_cast<uint8_t>((row[bit / 8] >> shift) & ((1u << b.BitCount) - 1)));
        }
    }
    return out;
}

}  // namespace

TEST(StoreHostBitmaps, TopDownAndSizedBitmapsStoreTheImageTheyShow) {
    const std::vector<std::vector<int32_t>> partings = {{23}, {7, 1, 15}};
    uint32_t seed = 700;
    for (const HostCase& host : HostCases) {
        for (uint16_t bits : {1, 4, 8, 24, 32}) {
            for (uint32_t mode : {0u, 1u}) {
                for (const std::vector<int32_t>& parts : partings) {
                    for (bool mixed : {false, true}) {
                        if (mixed && parts.size() == 1) continue;
                        SCOPED_TRACE(std::string(host.Name) + ", " + std::to_string(bits) + " bits, " +
                                     std::to_string(parts.size()) + " parts" + (mixed ? " mixed" : "") +
                                     (mode ? ", LZW" : ""));
                        StoreBitmap whole = MakeStoreBitmap(bits, 37, 23, seed++, true);
                        std::string path = TempPath("host-bitmap.tif");
                        StoreParts(path, whole, parts, host, mode, mixed);
                        EXPECT_TRUE(ExpectedTiffRows(whole) == LibtiffRows(path)) << "libtiff's rows differ";
                        EXPECT_EQ(0u, LibtiffMessages);
                    }
                }
            }
        }
    }
}

TEST(StoreHostBitmaps, PillowSeesTheImageATopDownBitmapShows) {
    if (!peerread::PillowAvailable()) GTEST_SKIP() << "Pillow is not installed";
    uint32_t seed = 800;
    for (uint16_t bits : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        StoreBitmap whole = MakeStoreBitmap(bits, 37, 23, seed++, true);
        std::string path = TempPath("host-bitmap-pillow.tif");
        StoreParts(path, whole, {23}, HostCases[2], 1, false);
        std::string mode;
        std::vector<uint8_t> pixels;
        ASSERT_EQ("", peerread::ReadWithPillow(path, &mode, &pixels));
        EXPECT_EQ(bits == 24 ? "RGB" : bits == 32 ? "CMYK" : "P", mode);
        EXPECT_TRUE(PillowPixels(whole) == pixels) << "Pillow's pixels differ";
    }
}

TEST(StoreHostBitmaps, OnlyZeroOrTheTrueSizeImageIsTaken) {
    StoreBitmap b = MakeStoreBitmap(24, 5, 3, 900);  // rows of 16 bytes, 48 in all
    const struct {
        uint32_t SizeImage;
        int32_t Height;
        uint32_t Want;
    } cases[] = {
        {0, 3, 0},   {48, 3, 0},  {48, -3, 0}, {47, 3, 5},         {49, 3, 5},
        {45, 3, 5},  // the rows without their padding
        {16, 3, 5},  {48, 1, 5},  {0xFFFFFFFF, 3, 5}, {0x80000000u, -3, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.SizeImage) + " for height " + std::to_string(c.Height));
        StoreBitmap sized = b;
        SetField32(sized, FieldSizeImage, c.SizeImage);
        SetField32(sized, FieldHeight, static_cast<uint32_t>(c.Height));
        std::string path = TempPath("host-size-image-" + std::to_string(c.SizeImage) + "-" + std::to_string(c.Height) + ".tif");
        EXPECT_EQ(c.Want, Api().Store(path.c_str(), 1, TIFFExtraInfo{}, sized.Header.data(), sized.Bits.data(), nullptr));
        EXPECT_EQ(c.Want == 0, FileExists(path));
    }
}

TEST(StoreHostBitmaps, TheLowestHeightIsRefused) {
    StoreBitmap b = MakeStoreBitmap(8, 4, 4, 901);
    SetField32(b, FieldHeight, 0x80000000u);
    std::string path = TempPath("host-lowest-height.tif");
    for (uint32_t mode : {0u, 100u}) {
        EXPECT_EQ(5u, Api().Store(path.c_str(), mode, TIFFExtraInfo{}, b.Header.data(), b.Bits.data(), nullptr));
        EXPECT_FALSE(FileExists(path));
    }
}

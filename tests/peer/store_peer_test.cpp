// Files that StoreTIFF writes, read by libtiff: no warning or error, the
// tags of the image, and exactly the bitmap's pixels, top row first; then
// read back by our own ReadTIFF to the same bitmap.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "api_binding.h"
#include "pattern_store.h"
#include "read_call.h"
#include "store_bitmap.h"
#include "temp_dir.h"

namespace {

uint32_t LibtiffMessages = 0;
std::string LastLibtiffMessage;

void CountMessage(const char* module, const char* format, va_list args) {
    char text[512];
    vsnprintf(text, sizeof text, format, args);
    LibtiffMessages++;
    LastLibtiffMessage = std::string(module != nullptr ? module : "") + ": " + text;
}

struct PeerCase {
    uint16_t BitCount;
    int32_t Width;
    std::vector<int32_t> Parts;  // heights, the first part on top
    uint32_t Mode;               // 0 uncompressed, 1 LZW
    uint32_t Seed;

    std::string Name() const {
        std::string parts;
        for (int32_t h : Parts) parts += (parts.empty() ? "" : "+") + std::to_string(h);
        return std::to_string(BitCount) + " bits, " + std::to_string(Width) + " x " + parts +
               (Mode == 1 ? ", LZW" : ", uncompressed");
    }
    int32_t Height() const {
        int32_t h = 0;
        for (int32_t p : Parts) h += p;
        return h;
    }
};

// Widths per depth: tiny, odd, a row of just under or exactly 8,192 bytes,
// and rows longer than 8,192 bytes (a strip per row, gathered in pieces).
std::vector<int32_t> WidthsFor(uint16_t bits) {
    switch (bits) {
        case 1: return {1, 333, 65536, 65537, 100000};
        case 4: return {1, 333, 16384, 16385};
        case 8: return {1, 333, 8192, 8193, 20000};
        case 24: return {1, 333, 2730, 2731, 5000};
        default: return {1, 333, 2048, 2049};
    }
}

std::vector<PeerCase> PeerCases() {
    std::vector<PeerCase> cases;
    uint32_t seed = 1;
    for (uint16_t bits : {1, 4, 8, 24, 32}) {
        for (int32_t width : WidthsFor(bits)) {
            bool longRows = (bits * width + 7) / 8 > 4096;
            int32_t h = longRows ? 23 : 301;
            for (uint32_t mode : {0u, 1u}) {
                cases.push_back({bits, width, {h}, mode, seed++});
                cases.push_back({bits, width, {h / 3, 0, 1, h - h / 3 - 1}, mode, seed++});
            }
        }
    }
    return cases;
}

void StoreCase(const PeerCase& c, const StoreBitmap& whole, const std::string& path, const TIFFExtraInfo& extra) {
    int32_t first = 0;
    for (size_t i = 0; i < c.Parts.size(); i++) {
        bool last = i + 1 == c.Parts.size();
        StoreBitmap part = BitmapRows(whole, first, c.Parts[i]);
        uint32_t status = Api().Store(path.c_str(), last ? c.Mode : c.Mode + 100, extra, part.Header.data(),
                                      part.Bits.data(), nullptr);
        ASSERT_EQ(last ? 0u : 100u, status) << c.Name() << ", part " << i;
        first += c.Parts[i];
    }
}

void ExpectTags(TIFF* tif, const PeerCase& c, const StoreBitmap& b) {
    uint32_t width = 0, length = 0, rowsPerStrip = 0;
    uint16_t samples = 0, bits = 0, photometric = 0, compression = 0, unit = 0;
    float xres = 0, yres = 0;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width));
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length));
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples));
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits));
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric));
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression));
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip));
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres));
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres));
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit));
    EXPECT_EQ(uint32_t(c.Width), width);
    EXPECT_EQ(uint32_t(c.Height()), length);
    const uint16_t wantSamples = c.BitCount == 24 ? 3 : c.BitCount == 32 ? 4 : 1;
    EXPECT_EQ(wantSamples, samples);
    EXPECT_EQ(c.BitCount / wantSamples, bits);
    EXPECT_EQ(c.BitCount == 24 ? 2 : c.BitCount == 32 ? 5 : 3, photometric);
    EXPECT_EQ(c.Mode == 1 ? COMPRESSION_LZW : COMPRESSION_NONE, compression);
    uint32_t rowBytes = uint32_t(b.RowBytes());
    EXPECT_EQ(rowBytes > 8192 ? 1 : 8192 / rowBytes, rowsPerStrip);
    // What a reader allocates for a strip: never the whole of a wide image.
    EXPECT_LE(uint64_t(TIFFStripSize(tif)), std::max<uint64_t>(8192, rowBytes));
    EXPECT_FLOAT_EQ(28.35f, xres);
    EXPECT_FLOAT_EQ(28.35f, yres);
    EXPECT_EQ(RESUNIT_CENTIMETER, unit);
}

void ExpectStripsBackToBack(TIFF* tif) {
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets));
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts));
    EXPECT_EQ(8u, offsets[0]);
    for (uint32_t s = 1; s < TIFFNumberOfStrips(tif); s++) EXPECT_EQ(offsets[s - 1] + counts[s - 1], offsets[s]);
}

// libtiff's colour map of a palette file: the values a store must write for
// the bitmap's colour table.
void ExpectLibtiffColorMap(TIFF* tif, const StoreBitmap& b, uint16_t bitCount) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue));
    std::vector<uint16_t> want = ExpectedColorMap(b, 0);
    uint32_t colours = 1u << bitCount;
    for (uint32_t i = 0; i < colours; i++) {
        ASSERT_EQ(want[i], red[i]) << i;
        ASSERT_EQ(want[colours + i], green[i]) << i;
        ASSERT_EQ(want[2 * colours + i], blue[i]) << i;
    }
}

void ExpectColorMapOrDotRange(TIFF* tif, const PeerCase& c, const StoreBitmap& b) {
    if (c.BitCount == 32) {
        uint16_t low = 0, high = 0;
        ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_DOTRANGE, &low, &high));
        EXPECT_EQ(3, low);
        EXPECT_EQ(250, high);
    }
    if (c.BitCount <= 8) ExpectLibtiffColorMap(tif, b, c.BitCount);
}

std::vector<uint8_t> LibtiffPixels(TIFF* tif) {
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> strip(static_cast<size_t>(TIFFStripSize(tif)));
    for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); s++) {
        tmsize_t got = TIFFReadEncodedStrip(tif, s, strip.data(), -1);
        if (got < 0) return {};
        pixels.insert(pixels.end(), strip.begin(), strip.begin() + got);
    }
    return pixels;
}

void ExpectLibtiffReads(const std::string& path, const PeerCase& c, const StoreBitmap& b) {
    LibtiffMessages = 0;
    // "c": no strip chopping, so that libtiff reports the strips as written.
    TIFF* tif = TIFFOpen(path.c_str(), "rc");
    ASSERT_NE(nullptr, tif);
    ExpectTags(tif, c, b);
    ExpectStripsBackToBack(tif);
    ExpectColorMapOrDotRange(tif, c, b);
    std::vector<uint8_t> pixels = LibtiffPixels(tif);
    TIFFClose(tif);
    EXPECT_EQ(0u, LibtiffMessages) << LastLibtiffMessage;
    EXPECT_TRUE(ExpectedTiffRows(b) == pixels) << "libtiff's pixels differ";
}

void ExpectOurReaderReads(const std::string& path, const PeerCase& c, const StoreBitmap& b) {
    ReadOutcome read = ReadTiff(path);
    ASSERT_EQ(0u, read.Status);
    EXPECT_EQ(c.Width, read.Width());
    EXPECT_EQ(c.Height(), read.Height());
    EXPECT_EQ(c.BitCount, read.BitCount());
    EXPECT_TRUE(b.Bits == read.Bits) << "ReadTIFF's bitmap differs";
    for (uint32_t i = 0; c.BitCount <= 8 && i < (1u << c.BitCount); i++) {
        for (uint32_t k = 0; k < 3; k++) ASSERT_EQ(b.Header[40 + 4 * i + k], read.Header[40 + 4 * i + k]) << i;
    }
}

class StorePeer : public ::testing::Test {
protected:
    void SetUp() override {
        error_ = TIFFSetErrorHandler(CountMessage);
        warning_ = TIFFSetWarningHandler(CountMessage);
    }
    void TearDown() override {
        TIFFSetErrorHandler(error_);
        TIFFSetWarningHandler(warning_);
    }

private:
    TIFFErrorHandler error_ = nullptr;
    TIFFErrorHandler warning_ = nullptr;
};

}  // namespace

TEST_F(StorePeer, EveryDepthWidthCompressionAndPartingReadsBackExactly) {
    TIFFExtraInfo extra = ExtraWithDotRange(3, 250);
    for (const PeerCase& c : PeerCases()) {
        SCOPED_TRACE(c.Name());
        StoreBitmap whole = MakeStoreBitmap(c.BitCount, c.Width, c.Height(), c.Seed, true);
        std::string path = TempPath("peer-store.tif");
        StoreCase(c, whole, path, extra);
        ExpectLibtiffReads(path, c, whole);
        ExpectOurReaderReads(path, c, whole);
    }
}

TEST_F(StorePeer, LongCompressibleAndIncompressibleImagesRoundTrip) {
    // Enough rows that every strip's table fills and restarts many times.
    const PeerCase cases[] = {
        {8, 4000, {500}, 1, 900},
        {24, 3000, {40}, 1, 901},
        {8, 30000, {60}, 1, 902},
    };
    for (const PeerCase& c : cases) {
        SCOPED_TRACE(c.Name());
        StoreBitmap whole = MakeStoreBitmap(c.BitCount, c.Width, c.Height(), c.Seed, true);
        // The top half smooth, the bottom half noise.
        for (int32_t y = 0; y < c.Height() / 2; y++) {
            for (int32_t x = 0; x < whole.RowBytes(); x++) whole.TopRow(y)[x] = uint8_t((x / 7 + y) & 0xFF);
        }
        std::string path = TempPath("peer-store-long.tif");
        StoreCase(c, whole, path, TIFFExtraInfo{});
        ExpectLibtiffReads(path, c, whole);
        ExpectOurReaderReads(path, c, whole);
    }
}

// A multi-part image stored over an earlier one: between the parts libtiff
// still reads the earlier image, whole; after the last part, the new one.
TEST_F(StorePeer, PartsOverAnExistingFileReadInLibtiffBeforeAndAfter) {
    const PeerCase earlier{24, 70, {30}, 1, 903};
    const PeerCase later{8, 333, {40, 25, 35}, 0, 904};
    StoreBitmap earlierBits = MakeStoreBitmap(earlier.BitCount, earlier.Width, earlier.Height(), earlier.Seed, true);
    StoreBitmap laterBits = MakeStoreBitmap(later.BitCount, later.Width, later.Height(), later.Seed, true);
    std::string path = TempPath("peer-store-over.tif");
    StoreCase(earlier, earlierBits, path, TIFFExtraInfo{});
    int32_t first = 0;
    for (size_t i = 0; i + 1 < later.Parts.size(); i++) {
        StoreBitmap part = BitmapRows(laterBits, first, later.Parts[i]);
        ASSERT_EQ(100u, Api().Store(path.c_str(), 100, TIFFExtraInfo{}, part.Header.data(), part.Bits.data(), nullptr));
        first += later.Parts[i];
        SCOPED_TRACE("after part " + std::to_string(i));
        ExpectLibtiffReads(path, earlier, earlierBits);
    }
    StoreBitmap last = BitmapRows(laterBits, first, later.Parts.back());
    ASSERT_EQ(0u, Api().Store(path.c_str(), 0, TIFFExtraInfo{}, last.Header.data(), last.Bits.data(), nullptr));
    ExpectLibtiffReads(path, later, laterBits);
}

// Headers longer than 40 bytes, first dot ranges beyond a byte and negative
// resolutions: libtiff reads each file without a message, with the colour
// map from the table at biSize, the pair as given and a resolution of 0.
struct HeaderCase {
    const char* Name;
    uint16_t BitCount;
    uint32_t HeaderSize;
    uint16_t Low, High;
    int32_t XPelsPerMeter, YPelsPerMeter;
};

const HeaderCase kHeaderCases[] = {
    {"8 bits, 108-byte header", 8, 108, 0, 255, 2835, 2835},
    {"8 bits, 124-byte header", 8, 124, 0, 255, 2835, 2835},
    {"4 bits, 124-byte header", 4, 124, 0, 255, 2835, 2835},
    {"1 bit, 108-byte header", 1, 108, 0, 255, 2835, 2835},
    {"24 bits, 124-byte header", 24, 124, 0, 255, 2835, 2835},
    {"32 bits, pair 0-256", 32, 40, 0, 256, 2835, 2835},
    {"32 bits, pair 4660-43981", 32, 124, 0x1234, 0xABCD, 2835, 2835},
    {"32 bits, pair 300-200", 32, 40, 300, 200, 2835, 2835},
    {"8 bits, negative resolutions", 8, 40, 0, 255, -2835, INT32_MIN},
    {"24 bits, one negative resolution", 24, 108, 0, 255, 11811, -1},
};

TEST_F(StorePeer, LongHeadersWideDotRangesAndNegativeResolutionsReadInLibtiff) {
    for (const HeaderCase& c : kHeaderCases) {
        SCOPED_TRACE(c.Name);
        StoreBitmap b = MakeStoreBitmap(c.BitCount, 37, 9, 700 + c.HeaderSize, true);
        SetField32(b, FieldXPelsPerMeter, static_cast<uint32_t>(c.XPelsPerMeter));
        SetField32(b, FieldYPelsPerMeter, static_cast<uint32_t>(c.YPelsPerMeter));
        std::vector<uint8_t> header = HeaderOfSize(b, c.HeaderSize);
        std::string path = TempPath("peer-store-header.tif");
        TIFFExtraInfo extra = ExtraWithDotRange(c.Low, c.High);
        ASSERT_EQ(0u, Api().Store(path.c_str(), 1, extra, header.data(), b.Bits.data(), nullptr));

        LibtiffMessages = 0;
        TIFF* tif = TIFFOpen(path.c_str(), "rc");
        ASSERT_NE(nullptr, tif);
        float xres = -1, yres = -1;
        ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres));
        ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres));
        EXPECT_FLOAT_EQ(c.XPelsPerMeter < 0 ? 0.0f : c.XPelsPerMeter / 100.0f, xres);
        EXPECT_FLOAT_EQ(c.YPelsPerMeter < 0 ? 0.0f : c.YPelsPerMeter / 100.0f, yres);
        if (c.BitCount == 32) {
            uint16_t low = 0, high = 0;
            ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_DOTRANGE, &low, &high));
            EXPECT_EQ(c.Low, low);
            EXPECT_EQ(c.High, high);
        }
        if (c.BitCount <= 8) ExpectLibtiffColorMap(tif, b, c.BitCount);
        std::vector<uint8_t> pixels = LibtiffPixels(tif);
        TIFFClose(tif);
        EXPECT_EQ(0u, LibtiffMessages) << LastLibtiffMessage;
        EXPECT_TRUE(ExpectedTiffRows(b) == pixels) << "libtiff's pixels differ";

        // Our reader: the same bitmap, the pair as given, 0 for a negative resolution.
        ReadOutcome read = ReadTiff(path);
        ASSERT_EQ(0u, read.Status);
        EXPECT_TRUE(b.Bits == read.Bits) << "ReadTIFF's bitmap differs";
        EXPECT_EQ(c.XPelsPerMeter < 0 ? 0 : c.XPelsPerMeter, read.XPelsPerMeter());
        EXPECT_EQ(c.YPelsPerMeter < 0 ? 0 : c.YPelsPerMeter, read.YPelsPerMeter());
        if (c.BitCount == 32) {
            EXPECT_EQ(c.Low, read.Extra.DotRange[0].Low);
            EXPECT_EQ(c.High, read.Extra.DotRange[0].High);
        }
        for (uint32_t i = 0; c.BitCount <= 8 && i < (1u << c.BitCount); i++) {
            for (uint32_t k = 0; k < 3; k++) ASSERT_EQ(b.Header[40 + 4 * i + k], read.Header[40 + 4 * i + k]) << i;
        }
    }
}

// Strip counts past 16 bits' half, up to the 65,535 the writer writes:
// libtiff reads every strip without a message, to the pattern's rows.
TEST_F(StorePeer, ManyStripsReadInLibtiff) {
    const PatternShape shapes[] = {
        {"24 bits, 2,700 x 17,000, LZW", 24, 2700, 17000, 1, 1},
        {"8 bits, 4,097 x 65,535, LZW", 8, 4097, 65535, 1, 1},
    };
    for (const PatternShape& s : shapes) {
        SCOPED_TRACE(s.Name);
        std::string path = TempPath("peer-store-many-strips.tif");
        ASSERT_EQ(0u, StorePattern(s, path));
        LibtiffMessages = 0;
        TIFF* tif = TIFFOpen(path.c_str(), "rc");
        ASSERT_NE(nullptr, tif);
        ASSERT_EQ(uint32_t(s.Height), TIFFNumberOfStrips(tif));
        const size_t rowBytes = static_cast<size_t>(PatternRowBytes(s));
        std::vector<uint8_t> strip(static_cast<size_t>(TIFFStripSize(tif)));
        int32_t wrong = -1;
        for (uint32_t y = 0; y < TIFFNumberOfStrips(tif) && wrong < 0; y++) {
            if (TIFFReadEncodedStrip(tif, y, strip.data(), -1) != static_cast<tmsize_t>(rowBytes)) wrong = int32_t(y);
            for (size_t i = 0; i < rowBytes && wrong < 0; i++) {
                // 24-bit rows go to the file red first; the pattern is per TIFF byte only for 8 bits.
                size_t bitmapByte = s.BitCount == 24 ? i - i % 3 + (2 - i % 3) : i;
                if (strip[i] != PatternByte(static_cast<uint32_t>(bitmapByte), y)) wrong = int32_t(y);
            }
        }
        TIFFClose(tif);
        EXPECT_EQ(-1, wrong) << "first strip that differs";
        EXPECT_EQ(0u, LibtiffMessages) << LastLibtiffMessage;
        std::remove(path.c_str());
    }
}

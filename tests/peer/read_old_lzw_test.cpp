// Old-style LZW (before TIFF 6.0: least significant bit first, no early
// change), told apart from TIFF 6.0 LZW strip by strip by its first two
// bytes as libtiff tells them apart: each file reads, in every mode, to the
// samples written, which libtiff decodes too, tiny images included (which a
// TIFF 6.0 decoder could take for short valid streams).
#include <gtest/gtest.h>
#include <tiffio.h>

#include <random>
#include <string>
#include <vector>

#include "api_binding.h"
#include "bitmap_stride.h"
#include "lzw_stream_builder.h"
#include "old_lzw_encoder.h"
#include "read_call.h"
#include "temp_dir.h"
#include "tiff_builder.h"

namespace {

struct OldLzwCase {
    const char* Name;
    uint32_t Width;
    uint32_t Height;
    uint32_t Samples;       // 1 (greyscale) or 3 (RGB)
    uint32_t RowsPerStrip;
    bool Big;
    bool MixedStyles;       // odd strips in TIFF 6.0 LZW
    uint32_t Symbols;       // values the samples take: few make long strings
};

const OldLzwCase Cases[] = {
    {"TinyGrey", 3, 2, 1, 2, false, false, 256},
    {"OnePixelRgbBig", 1, 1, 3, 1, true, false, 256},
    {"GreyWidthsGrowToTwelveBits", 300, 40, 1, 40, false, false, 256},
    {"RgbClearsTheTableInStripsBig", 200, 30, 3, 11, true, false, 256},
    {"LongStringsFewSymbols", 500, 20, 1, 20, false, false, 3},
    {"StylesMixedStripByStrip", 64, 24, 3, 5, false, true, 256},
};

void PrintTo(const OldLzwCase& c, std::ostream* out) { *out << c.Name; }

// The file, and the samples it holds row after row in *samples.
std::string MakeFile(const OldLzwCase& c, std::vector<uint8_t>* samples) {
    std::mt19937 random(c.Width * 7 + c.Height);
    const uint32_t rowBytes = c.Width * c.Samples;
    TiffBuilder b(c.Big ? ByteOrder::Big : ByteOrder::Little);
    std::vector<std::vector<uint8_t>> strips;
    for (uint32_t y = 0, k = 0; y < c.Height; y += c.RowsPerStrip, k++) {
        const uint32_t rows = c.Height - y < c.RowsPerStrip ? c.Height - y : c.RowsPerStrip;
        std::vector<uint8_t> raw(static_cast<size_t>(rows) * rowBytes);
        for (uint8_t& v : raw) v = static_cast<uint8_t>(random() % c.Symbols * (255 / (c.Symbols > 1 ? c.Symbols - 1 : 1)));
        samples->insert(samples->end(), raw.begin(), raw.end());
        strips.push_back(c.MixedStyles && k % 2 == 1 ? LzwEncode(raw) : OldLzwEncode(raw));
    }
    b.Tag(TagImageWidth, TypeShort, {c.Width}).Tag(TagImageLength, TypeShort, {c.Height}).Tag(TagCompression, TypeShort, {CompressionLzw});
    if (c.Samples == 3) {
        b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8}).Tag(TagPhotometric, TypeShort, {PhotometricRgb}).Tag(TagSamplesPerPixel, TypeShort, {3});
    } else {
        b.Tag(TagBitsPerSample, TypeShort, {8}).Tag(TagPhotometric, TypeShort, {PhotometricBlackIsZero});
    }
    b.Tag(TagRowsPerStrip, TypeShort, {c.RowsPerStrip}).Strips(strips);
    return b.Write(TempPath(std::string("old-lzw-") + c.Name + ".tif"));
}

// Rows of samples as a bottom-up bitmap of the delivered depth.
std::vector<uint8_t> BitmapOf(const OldLzwCase& c, const std::vector<uint8_t>& samples) {
    const size_t stride = static_cast<size_t>(BitmapRowStride(8 * c.Samples, c.Width));
    const size_t rowBytes = static_cast<size_t>(c.Width) * c.Samples;
    std::vector<uint8_t> bitmap(stride * c.Height, 0);
    for (uint32_t y = 0; y < c.Height; y++) {
        const uint8_t* row = samples.data() + y * rowBytes;
        uint8_t* out = bitmap.data() + (c.Height - 1 - y) * stride;
        for (uint32_t x = 0; x < c.Width; x++) {
            for (uint32_t s = 0; s < c.Samples; s++) {
                out[x * c.Samples + (c.Samples == 3 ? 2 - s : s)] = row[x * c.Samples + s];
            }
        }
    }
    return bitmap;
}

// libtiff's decoding of the file; empty when it fails.
std::vector<uint8_t> LibtiffSamples(const std::string& path) {
    TIFFSetWarningHandler(nullptr);  // it warns of old-style codes
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (t == nullptr) return {};
    uint32_t height = 0;
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
    std::vector<uint8_t> samples;
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(t)));
    for (uint32_t y = 0; y < height; y++) {
        if (TIFFReadScanline(t, row.data(), y, 0) < 0) {
            TIFFClose(t);
            return {};
        }
        samples.insert(samples.end(), row.begin(), row.end());
    }
    TIFFClose(t);
    return samples;
}

std::vector<uint8_t> Crop(const std::vector<uint8_t>& bitmap, const OldLzwCase& c, uint32_t x0, uint32_t y0,
                          uint32_t x1, uint32_t y1) {
    const size_t stride = static_cast<size_t>(BitmapRowStride(8 * c.Samples, c.Width));
    const size_t outStride = static_cast<size_t>(BitmapRowStride(8 * c.Samples, x1 - x0 + 1));
    std::vector<uint8_t> out(outStride * (y1 - y0 + 1), 0);
    for (uint32_t y = y0; y <= y1; y++) {
        const uint8_t* from = bitmap.data() + (c.Height - 1 - y) * stride + x0 * c.Samples;
        uint8_t* to = out.data() + (y1 - y) * outStride;
        std::copy(from, from + static_cast<size_t>(x1 - x0 + 1) * c.Samples, to);
    }
    return out;
}

class OldLzwRead : public ::testing::TestWithParam<OldLzwCase> {};

TEST_P(OldLzwRead, EveryModeGivesLibtiffsDecoding) {
    const OldLzwCase& c = GetParam();
    std::vector<uint8_t> samples;
    const std::string path = MakeFile(c, &samples);
    // libtiff picks the bit order by a file's first strip; strips of both
    // orders in one file are read here by the samples written.
    if (!c.MixedStyles) {
        EXPECT_EQ(samples, LibtiffSamples(path));
    }
    const std::vector<uint8_t> expected = BitmapOf(c, samples);
    ReadOutcome whole = ReadTiff(path);
    ASSERT_EQ(0u, whole.Status);
    EXPECT_EQ(expected, whole.Bits);
    // Bottom-up bands of two rows start inside the strips.
    const int32_t stride = static_cast<int32_t>(expected.size() / c.Height);
    if (c.Height > 2) {
        ReadOutcome band = ReadTiff(path, ModeBottomUp, 1, 2 * stride);
        std::vector<uint8_t> joined;
        while (band.Status == StatusMoreToCome || band.Status == StatusOk) {
            joined.insert(joined.end(), band.Bits.begin(), band.Bits.end());
            if (band.Status == StatusOk) break;
            band = ReadNextBand(2 * stride);
        }
        ASSERT_EQ(0u, band.Status);
        // The first band is the short one when the height is odd.
        if (c.Height % 2 == 1) joined.erase(joined.begin() + stride, joined.begin() + 2 * stride);
        EXPECT_EQ(expected, joined);
    }
    const uint32_t x0 = c.Width / 3, y0 = c.Height / 2, x1 = c.Width - 1, y1 = c.Height - 1;
    Api().SetWindow(x0, y0, x1, y1);
    const std::vector<uint8_t> crop = Crop(expected, c, x0, y0, x1, y1);
    ReadOutcome window = ReadTiff(path, ModeWindow, 1, static_cast<int32_t>(crop.size()));
    ASSERT_EQ(0u, window.Status);
    EXPECT_EQ(crop, window.Bits);
}

INSTANTIATE_TEST_SUITE_P(Written, OldLzwRead, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<OldLzwCase>& info) { return info.param.Name; });

}  // namespace

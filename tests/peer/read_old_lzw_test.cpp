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
#include "lzw_stream_builder.h"
#include "old_lzw_encoder.h"
#include "raster_bitmap.h"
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
    b.Tag(TagImageWidth, TypeShort, {c.Width}).Tag(TagImageLength, TypeShort, {c.Height});
    b.Tag(TagCompression, TypeShort, {CompressionLzw});
    if (c.Samples == 3) {
        b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8}).Tag(TagPhotometric, TypeShort, {PhotometricRgb});
        b.Tag(TagSamplesPerPixel, TypeShort, {3});
    } else {
        b.Tag(TagBitsPerSample, TypeShort, {8}).Tag(TagPhotometric, TypeShort, {PhotometricBlackIsZero});
    }
    b.Tag(TagRowsPerStrip, TypeShort, {c.RowsPerStrip}).Strips(strips);
    return b.Write(TempPath(std::string("old-lzw-") + c.Name + ".tif"));
}

// Rows of samples as a bottom-up bitmap of the delivered depth: grey
// samples are delivered as the indices of an 8-bit palette bitmap.
peerread::Bitmap BitmapOf(const OldLzwCase& c, const std::vector<uint8_t>& samples) {
    peerread::Raster raster;
    raster.Kind = c.Samples == 3 ? peerread::RasterKind::Rgb : peerread::RasterKind::Palette8;
    raster.Width = c.Width;
    raster.Height = c.Height;
    raster.Samples = samples;
    return peerread::BitmapOf(raster);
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
    const peerread::Bitmap image = BitmapOf(c, samples);
    const std::vector<uint8_t>& expected = image.Bytes;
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
    const std::vector<uint8_t> crop = peerread::Cropped(image, static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                                                        static_cast<int32_t>(x1), static_cast<int32_t>(y1))
                                          .Bytes;
    ReadOutcome window = ReadTiff(path, ModeWindow, 1, static_cast<int32_t>(crop.size()));
    ASSERT_EQ(0u, window.Status);
    EXPECT_EQ(crop, window.Bits);
}

INSTANTIATE_TEST_SUITE_P(Written, OldLzwRead, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<OldLzwCase>& info) { return info.param.Name; });

}  // namespace

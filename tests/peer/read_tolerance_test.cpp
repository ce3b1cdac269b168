// Directories that bend the rules the way real writers do and libtiff reads
// anyway: each is read as libtiff's RGBA interface reads it (the same
// colours for every pixel), in both byte orders, classic and BigTIFF.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <functional>

#include "read_call.h"
#include "temp_dir.h"
#include "tiff_builder.h"

namespace {

using namespace peerread;

constexpr uint32_t Width = 5;
constexpr uint32_t Height = 3;

std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; i++) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    return bytes;
}

bool Skipped(std::initializer_list<uint16_t> skipped, uint16_t tag) {
    return std::find(skipped.begin(), skipped.end(), tag) != skipped.end();
}

// An 8-bit RGB image in one strip; skipped tags are left to the case.
void Rgb(TiffBuilder& b, std::initializer_list<uint16_t> skipped = {}) {
    if (!Skipped(skipped, TagImageWidth)) b.Tag(TagImageWidth, TypeShort, {Width});
    if (!Skipped(skipped, TagImageLength)) b.Tag(TagImageLength, TypeShort, {Height});
    if (!Skipped(skipped, TagBitsPerSample)) b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8});
    if (!Skipped(skipped, TagPhotometric)) b.Tag(TagPhotometric, TypeShort, {PhotometricRgb});
    if (!Skipped(skipped, TagSamplesPerPixel)) b.Tag(TagSamplesPerPixel, TypeShort, {3});
    if (!Skipped(skipped, TagStripOffsets)) b.Strips({Pattern(Width * Height * 3)});
}

// An 8-bit palette image whose map has the given values.
void Palette(TiffBuilder& b, uint32_t scale) {
    b.Tag(TagImageWidth, TypeShort, {Width}).Tag(TagImageLength, TypeShort, {Height});
    b.Tag(TagBitsPerSample, TypeShort, {8}).Tag(TagPhotometric, TypeShort, {PhotometricPalette});
    std::vector<uint32_t> map(768);
    for (size_t i = 0; i < map.size(); i++) map[i] = static_cast<uint32_t>((i * 7) % 256) * scale;
    b.Tag(TagColorMap, TypeShort, map);
    b.Strips({Pattern(Width * Height)});
}

struct ToleranceCase {
    const char* Name;
    std::function<void(TiffBuilder&)> Build;
    uint32_t Status;
    int32_t XPelsPerMeter;  // what the header says; 0 for an unknown resolution
    bool LibtiffRefuses = false;  // for a refused file: libtiff refuses it too
    // Checked against the stored RGB samples instead: where libtiff's
    // directory reading and its RGBA interface disagree.
    bool StoredRgb = false;
};

const ToleranceCase kCases[] = {
    {"RgbWithOneBitsPerSampleValue", [](TiffBuilder& b) { Rgb(b, {TagBitsPerSample}); b.Tag(TagBitsPerSample, TypeShort, {8}); }, StatusOk, 0},
    {"RgbWithOneBitsPerSampleValueAndNoByteCount",
     [](TiffBuilder& b) {
         Rgb(b, {TagBitsPerSample, TagStripOffsets});
         b.Tag(TagBitsPerSample, TypeShort, {8});
         b.Tag(TagStripOffsets, TypeLong, {b.AddData(Pattern(Width * Height * 3))});
     },
     StatusOk, 0},
    // libtiff 4.5 makes the first sample grey and the others extra samples;
    // its RGBA interface, given no photometric, takes three samples as RGB.
    {"RgbWithoutPhotometric", [](TiffBuilder& b) { Rgb(b, {TagPhotometric}); }, StatusOk, 0, false, true},
    {"BilevelWithoutPhotometricIsBlackIsZero",
     [](TiffBuilder& b) {
         b.Tag(TagImageWidth, TypeShort, {Width}).Tag(TagImageLength, TypeShort, {Height}).Strips({{0xA8, 0x50, 0xF8}});
     },
     StatusOk, 0},
    {"ResolutionOfShortType",
     [](TiffBuilder& b) { Rgb(b); b.Tag(TagXResolution, TypeShort, {72}).Tag(TagYResolution, TypeShort, {72}).Tag(TagResolutionUnit, TypeShort, {ResolutionInch}); },
     StatusOk, 2835},
    {"ResolutionOfLongType",
     [](TiffBuilder& b) { Rgb(b); b.Tag(TagXResolution, TypeLong, {300}).Tag(TagYResolution, TypeLong, {300}).Tag(TagResolutionUnit, TypeShort, {ResolutionInch}); },
     StatusOk, 11811},
    {"ResolutionOfNoValues",
     [](TiffBuilder& b) { Rgb(b); b.RawTag(TagXResolution, TypeRational, 0, 0).RawTag(TagYResolution, TypeRational, 0, 0); }, StatusOk, 0},
    {"ResolutionWithZeroDenominator",
     [](TiffBuilder& b) { Rgb(b); b.Tag(TagXResolution, TypeRational, {72, 0}).Tag(TagYResolution, TypeRational, {72, 0}); }, StatusOk, 0},
    {"OrientationOfNoValues", [](TiffBuilder& b) { Rgb(b); b.RawTag(TagOrientation, TypeShort, 0, 0); }, StatusOk, 0},
    {"SignedSizes",
     [](TiffBuilder& b) {
         Rgb(b, {TagImageWidth, TagImageLength, TagStripOffsets});
         b.Tag(TagImageWidth, TypeSignedShort, {Width}).Tag(TagImageLength, TypeSignedLong, {Height});
         b.Tag(TagRowsPerStrip, TypeSignedShort, {2});
         std::vector<uint8_t> pixels = Pattern(Width * Height * 3);
         uint32_t first = b.AddData(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 2 * Width * 3));
         uint32_t second = b.AddData(std::vector<uint8_t>(pixels.begin() + 2 * Width * 3, pixels.end()));
         b.Tag(TagStripOffsets, TypeSignedLong, {first, second});
         b.Tag(TagStripByteCounts, TypeSignedShort, {2 * Width * 3, Width * 3});
     },
     StatusOk, 0},
    {"ColorMapOfEightBitValues", [](TiffBuilder& b) { Palette(b, 1); }, StatusOk, 0},
    {"ColorMapOfSixteenBitValues", [](TiffBuilder& b) { Palette(b, 257); }, StatusOk, 0},
    // Refused: a negative size, and a signed type where no size stands.
    {"NegativeWidth", [](TiffBuilder& b) { Rgb(b, {TagImageWidth}); b.Tag(TagImageWidth, TypeSignedShort, {0xFFFB}); }, StatusMalformed, 0, true},
    {"SignedCompressionIsNotASize", [](TiffBuilder& b) { Rgb(b); b.Tag(TagCompression, TypeSignedShort, {CompressionNone}); }, StatusMalformed, 0},
};

// libtiff's RGBA reading, top row first; empty when libtiff refuses the file.
std::vector<uint32_t> LibtiffRgba(const std::string& path) {
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (t == nullptr) return {};
    std::vector<uint32_t> raster(Width * Height);
    int ok = TIFFReadRGBAImageOriented(t, Width, Height, raster.data(), ORIENTATION_TOPLEFT, 0);
    TIFFClose(t);
    return ok ? raster : std::vector<uint32_t>{};
}

// The colour of each pixel of a read bitmap, as libtiff packs it (red low).
std::vector<uint32_t> ColoursOf(const ReadOutcome& read) {
    const Bitmap image = read.Image();
    const std::vector<uint8_t> table = read.ColorTable();
    std::vector<uint32_t> colours;
    for (int32_t y = 0; y < image.Height; y++) {
        for (int32_t x = 0; x < image.Width; x++) {
            uint32_t p = PixelOf(image, x, y);
            uint32_t bgr = p;
            if (image.BitCount <= 8) {
                const uint8_t* q = table.data() + 4 * p;
                bgr = q[0] | (q[1] << 8) | (q[2] << 16);
            }
            colours.push_back(((bgr >> 16) & 0xFF) | (bgr & 0xFF00) | ((bgr & 0xFF) << 16) | 0xFF000000u);
        }
    }
    return colours;
}

std::vector<uint32_t> StoredRgbColours() {
    std::vector<uint8_t> samples = Pattern(Width * Height * 3);
    std::vector<uint32_t> colours;
    for (size_t i = 0; i < samples.size(); i += 3) {
        colours.push_back(samples[i] | (samples[i + 1] << 8) | (samples[i + 2] << 16) | 0xFF000000u);
    }
    return colours;
}

class Tolerance : public testing::TestWithParam<ToleranceCase> {};

TEST_P(Tolerance, ReadAsLibtiffReadsIt) {
    for (TiffLayout layout : {TiffLayout::Classic, TiffLayout::Big}) {
        for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
            SCOPED_TRACE(std::string(layout == TiffLayout::Big ? "BigTIFF" : "classic") +
                         (order == ByteOrder::Big ? ", MM" : ", II"));
            TiffBuilder b(order, layout);
            GetParam().Build(b);
            std::string path = b.Write(TempPath(std::string("tolerance-") + GetParam().Name + ".tif"));
            ReadOutcome read = WholeRead(path);
            std::vector<uint32_t> libtiff = GetParam().StoredRgb ? StoredRgbColours() : LibtiffRgba(path);
            ASSERT_EQ(GetParam().Status, read.Status);
            if (read.Status != StatusOk) {
                if (GetParam().LibtiffRefuses) {
                    EXPECT_TRUE(libtiff.empty()) << "libtiff reads it";
                }
                continue;
            }
            ASSERT_FALSE(libtiff.empty()) << "libtiff refuses it";
            EXPECT_EQ(libtiff, ColoursOf(read));
            EXPECT_EQ(GetParam().XPelsPerMeter, read.Info().biXPelsPerMeter);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Tolerance, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ToleranceCase>& i) { return std::string(i.param.Name); });

}  // namespace

// Mode 0 on every peer file: the size the pixel buffer needs and a header
// that says what libtiff says about the same file.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>

#include "peer_cases.h"
#include "peer_files.h"
#include "read_call.h"

namespace {

using namespace peerread;

// The file as libtiff describes it.
struct LibtiffView {
    int32_t Width = 0;
    int32_t Length = 0;
    uint16_t PixelBits = 0;
    int32_t XPelsPerMeter = 0;
    int32_t YPelsPerMeter = 0;
};

// Inches are rounded to nearest: 72 per inch is 2834.65 per metre and gives 2835. Centimetres are
// cut off: 37.798 per centimetre gives 3779. Any other unit has no absolute size and gives 0.
int32_t PelsPerMeter(uint16_t unit, float perUnit) {
    if (unit == RESUNIT_INCH) return static_cast<int32_t>(std::nearbyint(perUnit * 10.0L / 0.254L));
    if (unit == RESUNIT_CENTIMETER) return static_cast<int32_t>(perUnit * 100);
    return 0;
}

LibtiffView ViewOf(const std::string& path) {
    LibtiffView v;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    // An unreadable file yields a view of zeros, which the test's comparisons then expose.
    if (t == nullptr) return v;
    uint32_t width = 0, length = 0;
    uint16_t bits = 0, samples = 0, unit = 0;
    float x = 0, y = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    // Without the tag the unit defaults to inches, but x and y stay 0 when their tags are missing,
    // so the result is still 0.
    TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &x);
    TIFFGetField(t, TIFFTAG_YRESOLUTION, &y);
    TIFFClose(t);
    v.Width = static_cast<int32_t>(width);
    v.Length = static_cast<int32_t>(length);
    v.PixelBits = static_cast<uint16_t>(bits * samples);
    v.XPelsPerMeter = PelsPerMeter(unit, x);
    v.YPelsPerMeter = PelsPerMeter(unit, y);
    return v;
}

class PeerQuery : public ::testing::TestWithParam<PeerRecipe> {};

TEST_P(PeerQuery, ReportsBufferSizeAndHeaderAsLibtiffSeesTheFile) {
    // The skip must come before PeerFileForTest, which would record a failure for a missing
    // writer.
    if (PillowMissingFor(GetParam())) GTEST_SKIP() << "Pillow is not installed";
    std::string path = PeerFileForTest(GetParam());
    ASSERT_FALSE(path.empty());
    LibtiffView libtiff = ViewOf(path);
    ReadOutcome q = QueryTiff(path);
    ASSERT_EQ(0u, q.Status);
    EXPECT_EQ(RowStride(libtiff.PixelBits, libtiff.Width) * libtiff.Length, q.BufferSize);
    EXPECT_EQ(40u, q.Info().biSize);
    EXPECT_EQ(libtiff.Width, q.Info().biWidth);
    // A positive biHeight marks a bottom-up bitmap, so the sign is checked along with the size.
    EXPECT_EQ(libtiff.Length, q.Info().biHeight);
    EXPECT_EQ(libtiff.PixelBits, q.Info().biBitCount);
    EXPECT_EQ(1u, q.Info().biPlanes);
    EXPECT_EQ(libtiff.XPelsPerMeter, q.Info().biXPelsPerMeter);
    EXPECT_EQ(libtiff.YPelsPerMeter, q.Info().biYPelsPerMeter);
    // The expected predictor comes from the recipe, as LibtiffView does not hold one.
    EXPECT_EQ(ReportedPredictor(GetParam()), q.Extra.Predictor);
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerQuery, ::testing::ValuesIn(AcceptedPeerFiles()), PeerRecipeName());

}  // namespace

// Whole-image reads (mode 1, Reduction 1) of files written by libtiff,
// tiffcp and Pillow: pixels, bitmap header, colour table and extra info.
#include <gtest/gtest.h>

#include <cmath>

#include "peer_cases.h"
#include "peer_files.h"
#include "read_call.h"

namespace {

using namespace peerread;

// Pixels per metre as the header must carry them: inch values scaled by
// 10 / 0.254 and rounded half to even, centimetre values times 100, and
// nothing without a unit or without a resolution.
int32_t PelsPerMeter(const PeerRecipe& recipe, uint32_t perUnit) {
    // At 72 per inch this gives 720 / 0.254 = 2834.6, so 2835. The half-to-even rounding of
    // nearbyint relies on the default floating-point rounding mode.
    if (recipe.ResolutionUnit == 2)
        return static_cast<int32_t>(std::nearbyint(static_cast<long double>(perUnit) * 10 / 0.254L));
    // The product is formed in unsigned 32-bit arithmetic before the cast: 118 per centimetre
    // gives 11800.
    if (recipe.ResolutionUnit == 3) return static_cast<int32_t>(perUnit * 100);
    return 0;
}

class PeerWholeRead : public ::testing::TestWithParam<PeerRecipe> {
protected:
    // Runs before each test, so each one checks a fresh read. The skip and a failed ASSERT both
    // return from here and keep the test body from running, so the bodies use outcome_ without
    // checking the status again.
    void SetUp() override {
        if (PillowMissingFor(GetParam())) GTEST_SKIP() << "Pillow is not installed";
        path_ = PeerFileForTest(GetParam());
        ASSERT_FALSE(path_.empty());
        outcome_ = WholeRead(path_);
        ASSERT_EQ(0u, outcome_.Status);
    }
    std::string path_;
    ReadOutcome outcome_;
};

TEST_P(PeerWholeRead, PixelsFollowTheBitmapRules) {
    // Compared with an empty string so that a failure prints the text of the difference.
    EXPECT_EQ("", BitmapDifference(BitmapOf(StoredRaster(GetParam())), outcome_.Image()));
}

TEST_P(PeerWholeRead, HeaderGivesSizeDepthAndResolution) {
    const PeerRecipe& recipe = GetParam();
    const VortiffBitmapInfoHeader h = outcome_.Info();
    EXPECT_EQ(40u, h.biSize);
    EXPECT_EQ(static_cast<int32_t>(recipe.Width), h.biWidth);
    EXPECT_EQ(static_cast<int32_t>(recipe.Height), h.biHeight);
    EXPECT_EQ(1u, h.biPlanes);
    EXPECT_EQ(PixelBits(recipe.Kind), h.biBitCount);
    EXPECT_EQ(0u, h.biCompression);
    // Zero is valid here because biCompression 0 means uncompressed rows, whose size follows from
    // width, height and depth.
    EXPECT_EQ(0u, h.biSizeImage);
    EXPECT_EQ(PelsPerMeter(recipe, recipe.XResolution), h.biXPelsPerMeter);
    EXPECT_EQ(PelsPerMeter(recipe, recipe.YResolution), h.biYPelsPerMeter);
    EXPECT_EQ(0u, h.biClrUsed);
    EXPECT_EQ(0u, h.biClrImportant);
}

TEST_P(PeerWholeRead, ColorTableTakesHighBytesInBlueGreenRedOrder) {
    // Whole vectors are compared, so a table of the wrong length fails too.
    EXPECT_EQ(ColorTableOf(RasterOf(GetParam())), outcome_.ColorTable());
}

TEST_P(PeerWholeRead, ExtraInfoGivesInksDotRangeAndPredictor) {
    const PeerRecipe& recipe = GetParam();
    const TIFFExtraInfo& e = outcome_.Extra;
    EXPECT_EQ(recipe.Kind == RasterKind::Cmyk ? 1 : 0, e.Separated);
    EXPECT_EQ(UnwrittenByte, e.Reserved) << "the reserved byte is not the reader's";
    for (int i = 0; i < 4; i++) {
        // Only ink 0 takes the recipe's range: with 10 to 240 given, inks 1 to 3 must still report
        // 0 to 255.
        bool given = recipe.HasDotRange && i == 0;
        EXPECT_EQ(given ? recipe.DotLow : 0, e.DotRange[i].Low) << "ink " << i;
        EXPECT_EQ(given ? recipe.DotHigh : 255, e.DotRange[i].High) << "ink " << i;
    }
    EXPECT_EQ(ReportedPredictor(recipe), e.Predictor);
}

// Each recipe runs all four tests. GoogleTest needs the generated names to be unique.
INSTANTIATE_TEST_SUITE_P(Peers, PeerWholeRead, ::testing::ValuesIn(AcceptedPeerFiles()), PeerRecipeName());

}  // namespace

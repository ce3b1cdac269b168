// Window reads of peer files: SetTIFFWindow, then mode 4, delivers exactly
// the crop of the whole image, the window clipped at the right and bottom
// edges of the image; a differenced image only from its first column.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "peer_cases.h"
#include "peer_files.h"
#include "read_call.h"

namespace {

using namespace peerread;

// Both ends belong to the window, so a window whose first and last values are equal covers one
// pixel.
struct Window {
    int32_t FirstColumn, FirstRow, LastColumn, LastRow;
};

// A window for an image of width w and height h; ends may lie past the image.
struct WindowCase {
    const char* Name;
    // The window is computed from the image size, so one case fits images of any width and height.
    Window (*For)(int32_t w, int32_t h);
};

// For an image of 40 by 24, "Inside" gives columns 10 to 20 and rows 8 to 16, and
// "ClippedAtBothEdges" starts at column 31 and row 17. 65535 is the largest value a 16-bit window
// field can hold. The std::min in "ClippedAtRight" keeps the first row inside an image that is one
// row high.
const WindowCase Windows[] = {
    {"Inside", [](int32_t w, int32_t h) { return Window{w / 4, h / 3, w / 2, 2 * h / 3}; }},
    {"TopLeftPixel", [](int32_t, int32_t) { return Window{0, 0, 0, 0}; }},
    {"BottomRightPixel", [](int32_t w, int32_t h) { return Window{w - 1, h - 1, w - 1, h - 1}; }},
    {"WholeImage", [](int32_t w, int32_t h) { return Window{0, 0, w - 1, h - 1}; }},
    {"OneColumn", [](int32_t w, int32_t h) { return Window{w / 2, 0, w / 2, h - 1}; }},
    {"OneRow", [](int32_t w, int32_t h) { return Window{0, (h - 1) / 2, w - 1, (h - 1) / 2}; }},
    {"ClippedAtRight", [](int32_t w, int32_t h) { return Window{w / 2, std::min(1, h - 1), 65535, h / 2}; }},
    {"ClippedAtBottom", [](int32_t w, int32_t h) { return Window{0, h / 2, w / 3, h + 10}; }},
    {"ClippedAtBothEdges", [](int32_t w, int32_t h) { return Window{w - 1 - w / 5, h - 1 - h / 4, 65535, 65535}; }},
};

// Without this GoogleTest would print the struct as raw bytes, function pointer included.
void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.Name; }

class PeerWindowRead : public ::testing::TestWithParam<std::tuple<PeerRecipe, WindowCase>> {};

TEST_P(PeerWindowRead, DeliversTheCropOfTheClippedWindow) {
    const PeerRecipe& recipe = std::get<0>(GetParam());
    std::string path = PeerFileForTest(recipe);
    ASSERT_FALSE(path.empty());
    Bitmap whole = BitmapOf(StoredRaster(recipe));
    Window asked = std::get<1>(GetParam()).For(whole.Width, whole.Height);
    Window clipped = asked;
    clipped.LastColumn = std::min(asked.LastColumn, whole.Width - 1);
    clipped.LastRow = std::min(asked.LastRow, whole.Height - 1);
    Bitmap expected = Cropped(whole, clipped.FirstColumn, clipped.FirstRow, clipped.LastColumn, clipped.LastRow);
    uint32_t window[4] = {static_cast<uint16_t>(asked.FirstColumn), static_cast<uint16_t>(asked.FirstRow),
                          static_cast<uint16_t>(asked.LastColumn), static_cast<uint16_t>(asked.LastRow)};
    ReadOutcome read = WindowRead(path, window, RowStride(expected.BitCount, expected.Width) * expected.Height,
                                  ColorTableEntries(expected.BitCount));
    // Differences whose base column lies left of the window cannot be
    // undone: refused as a reduction of such a file is.
    if (ReportedPredictor(recipe) == 2 && clipped.FirstColumn > 0) {
        EXPECT_EQ(static_cast<uint32_t>(StatusPredictorReduced), read.Status);
        return;
    }
    ASSERT_EQ(0u, read.Status);
    EXPECT_EQ(expected.Width, read.Info().biWidth);
    EXPECT_EQ(expected.Height, read.Info().biHeight);
    EXPECT_EQ(ColorTableOf(RasterOf(recipe)), read.ColorTable());
    EXPECT_EQ("", BitmapDifference(expected, read.Image()));
}

// Both parts are needed to make the name unique, since every file is combined with every window.
std::string Name(const ::testing::TestParamInfo<PeerWindowRead::ParamType>& info) {
    return std::get<0>(info.param).Name + std::get<1>(info.param).Name;
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerWindowRead,
                         ::testing::Combine(::testing::ValuesIn(TwinPeerFiles()), ::testing::ValuesIn(Windows)), Name);

}  // namespace

// Reduced reads of peer files: Reduction r delivers rows and columns
// 0, r, 2r ... of the whole image, in a buffer of the size mode 0 reports.
#include <gtest/gtest.h>

#include <tuple>

#include "peer_cases.h"
#include "peer_files.h"
#include "read_call.h"

namespace {

using namespace peerread;

class PeerReducedRead : public ::testing::TestWithParam<std::tuple<PeerRecipe, int32_t>> {};

TEST_P(PeerReducedRead, DeliversEveryRthRowAndColumn) {
    const PeerRecipe& recipe = std::get<0>(GetParam());
    int32_t r = std::get<1>(GetParam());
    std::string path = PeerFileForTest(recipe);
    ASSERT_FALSE(path.empty());
    if (ReportedPredictor(recipe) == 2) {
        // Differences of pixels that are not neighbours cannot be undone by
        // the host (in tiles the reader undoes them).
        EXPECT_EQ(StatusPredictorReduced, QueryTiff(path, r).Status);
        EXPECT_EQ(StatusPredictorReduced, WholeRead(path, r).Status);
        return;
    }
    Bitmap expected = Subsampled(BitmapOf(StoredRaster(recipe)), r);
    ReadOutcome query = QueryTiff(path, r);
    ASSERT_EQ(0u, query.Status);
    EXPECT_EQ(RowStride(expected.BitCount, expected.Width) * expected.Height, query.BufferSize);
    EXPECT_EQ(expected.Width, query.Info().biWidth);
    EXPECT_EQ(expected.Height, query.Info().biHeight);
    ReadOutcome read = BufferedRead(path, ModeTopDown, r, query.BufferSize, ColorTableEntries(expected.BitCount));
    ASSERT_EQ(0u, read.Status);
    EXPECT_EQ(ColorTableOf(RasterOf(recipe)), read.ColorTable());
    EXPECT_EQ("", BitmapDifference(expected, read.Image()));
}

std::string Name(const ::testing::TestParamInfo<PeerReducedRead::ParamType>& info) {
    return std::get<0>(info.param).Name + "By" + std::to_string(std::get<1>(info.param));
}

// 1000 leaves only the first pixel of every image here.
INSTANTIATE_TEST_SUITE_P(Peers, PeerReducedRead,
                         ::testing::Combine(::testing::ValuesIn(TwinPeerFiles()), ::testing::Values(2, 3, 7, 1000)),
                         Name);

}  // namespace

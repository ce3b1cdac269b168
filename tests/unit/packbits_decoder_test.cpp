// ReadPackBitsBits hands out the decoded stream in pieces of any width, the
// run state carrying over between pieces, and takes no raw byte once a
// status is set.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/module_state.h"
#include "loaded_stream.h"
#include "packbits_encoder.h"
#include "read/reader_state.h"

namespace {

TEST(PackBitsBitSource, PiecesOfAnyWidthFollowTheDecodedBits) {
    std::vector<uint8_t> data;
    for (int i = 0; i < 600; i++) data.push_back(static_cast<uint8_t>(i % 50 < 30 ? i / 50 : i * 73));
    const std::vector<uint32_t> widthRuns[] = {
        {1, 1, 1, 1, 1, 1, 1, 1, 8}, {4, 24, 4, 32, 3, 5}, {7, 9, 12, 4, 32, 1}, {24, 24, 24, 8}, {32, 32, 32, 32},
    };
    for (const auto& widths : widthRuns) {
        LoadStream(PackBitsEncode(data));
        size_t bit = 0;
        for (size_t i = 0; bit + 32 <= 8 * data.size(); i++) {
            uint32_t n = widths[i % widths.size()];
            ASSERT_EQ(BitsAt(data, bit, n), ReadPackBitsBits(n)) << "piece " << i << " of " << n << " bits";
            ASSERT_EQ(StatusOk, StatusCode);
            bit += n;
        }
    }
}

TEST(PackBitsBitSource, NoHeaderIsReadOnceAStatusIsSet) {
    LoadStream({128, 128, 128, 128, 0, 'a'});
    StatusCode = StatusDataExhausted;
    ReadPackBitsBits(24);
    EXPECT_EQ(6, Reader.StripInput.BufferRemaining);
    EXPECT_EQ(0, Reader.PackBits.RunLeft);
    StatusCode = StatusOk;
}

}  // namespace

// ReadPackBitsBits hands out the decoded stream in pieces of any width, the
// run state carrying over between pieces, and takes no raw byte once a
// status is set.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/module_state.h"
#include "loaded_stream.h"
#include "packbits_encoder.h"
#include "raw_decode.h"
#include "read/packbits_decoder.h"
#include "read/packbits_strip_source.h"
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

// The raw decoder keeps a run's state across spans cut anywhere, a header
// whose byte is in the next span included, and reads no header while its
// output is full.
TEST(PackBitsRawDecoder, SpansCutAnywhereGiveTheSameBytes) {
    const std::vector<uint8_t> stream = {0xFE, 'x', 128, 2, 'a', 'b', 'c', 128, 0x81, 'y', 0, 'z'};
    std::vector<uint8_t> want = {'x', 'x', 'x', 'a', 'b', 'c'};
    want.insert(want.end(), 128, 'y');
    want.push_back('z');
    for (size_t in = 1; in <= stream.size(); in++) {
        for (size_t out : {size_t{1}, size_t{2}, size_t{5}, size_t{200}}) {
            PackBitsDecoderRecord d{};
            RawDecodeResult r = DecodeInPieces(d, DecodePackBits, stream, in, out, 1000);
            EXPECT_TRUE(r.Out == want) << in << " in, " << out << " out";
            EXPECT_EQ(stream.size(), r.Consumed);
        }
    }
    PackBitsDecoderRecord d{};
    uint8_t two[2];
    CodecStep s = DecodePackBits(d, ByteSpan{stream.data(), stream.size()}, OutSpan{two, 2});
    EXPECT_EQ(2u, s.Produced);
    EXPECT_EQ(2u, s.Consumed);  // the header and its byte; the run's third byte waits in the record
    s = DecodePackBits(d, ByteSpan{stream.data() + 2, stream.size() - 2}, OutSpan{two, 1});
    EXPECT_EQ(1u, s.Produced);
    EXPECT_EQ(0u, s.Consumed);  // the no-op header after the run is not read yet
}

}  // namespace

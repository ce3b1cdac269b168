// The LZW decoder's own state, code by code: where the width grows (never
// past 12 bits), what a Clear, an End-of-Information and a code with no
// string do to the table, the stack limits; the raw decoder over spans cut
// anywhere; and the strip input's ReadLzwBits handing out the decoded stream
// in pieces of any width.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/module_state.h"
#include "loaded_stream.h"
#include <memory>

#include "lzw_stream_builder.h"
#include "raw_decode.h"
#include "read/lzw_decoder.h"
#include "read/lzw_strip_source.h"
#include "read/reader_state.h"

namespace {

class LzwDecoder : public testing::Test {
protected:
    void SetUp() override {
        StatusCode = StatusOk;
        ResetLzwDecoder(d);
    }
    void TearDown() override { StatusCode = StatusOk; }

    // Handles a code; a damaged one sets status 7, as the strip input would.
    LzwCodeOutcome Feed(uint32_t code) {
        LzwCodeOutcome outcome = HandleLzwCode(d, static_cast<uint16_t>(code));
        if (outcome == LzwCodeOutcome::Damaged) Fail(StatusBadCodeStream);
        return outcome;
    }
    // Handles a code and takes its string off the stack, as delivery would.
    std::string Handle(uint32_t code) {
        Feed(code);
        std::string s(reinterpret_cast<const char*>(d.Stack) + (LzwStackTop + 1 - d.StackCount), d.StackCount);
        d.StackCount = 0;
        return s;
    }

    std::unique_ptr<LzwDecoderRecord> record = std::make_unique<LzwDecoderRecord>();
    LzwDecoderRecord& d = *record;
};

TEST_F(LzwDecoder, WidthGrowsOneEntryEarlyAndStopsAt12Bits) {
    struct Step {
        uint32_t NextCode, Width;
    } steps[] = {{510, 9}, {511, 10}, {1022, 10}, {1023, 11}, {2046, 11}, {2047, 12}, {4094, 12}, {4095, 12}};
    Handle('A');
    for (const Step& s : steps) {
        while (d.NextCode < s.NextCode) Handle('A' + d.NextCode % 7);
        ASSERT_EQ(StatusOk, StatusCode);
        EXPECT_EQ(s.Width, d.CodeWidth) << "at NextCode " << s.NextCode;
    }
    // Entry 4,095 is the table's last: the width stays 12 for the Clear that follows.
    Handle('B');
    ASSERT_EQ(StatusOk, StatusCode);
    EXPECT_EQ(4096, d.NextCode);
    EXPECT_EQ(12, d.CodeWidth);
    EXPECT_EQ('B', LzwSuffix(d.Table[4095]));
    Handle(LzwClearCode);
    EXPECT_EQ(StatusOk, StatusCode);
    EXPECT_EQ(9, d.CodeWidth);
}

// Codes that the full table has no room for, or that have no string yet.
TEST_F(LzwDecoder, CodesWithoutAStringAreStatus7) {
    struct Case {
        const char* Name;
        std::vector<uint32_t> Before;  // codes handled first, without failure
        uint32_t Code;
    } cases[] = {
        {"above NextCode", {'A', 'B'}, 260},
        {"far above NextCode", {'A'}, 4095},
        {"a table code first after a reset", {}, 258},
        {"a table code first after Clear", {'A', 'B', LzwClearCode}, 258},
        {"a character into a full table", {}, 'C'},
        {"a table code into a full table", {}, 300},
    };
    for (const Case& c : cases) {
        SetUp();
        for (uint32_t code : c.Before) Handle(code);
        if (c.Before.empty() && std::string(c.Name).find("full") != std::string::npos) {
            Handle('A');
            while (d.NextCode < 4096 && StatusCode == StatusOk) Handle('A');
        }
        ASSERT_EQ(StatusOk, StatusCode) << c.Name;
        Feed(c.Code);
        EXPECT_EQ(StatusBadCodeStream, StatusCode) << c.Name;
    }
}

TEST_F(LzwDecoder, ClearRestartsTableAndOldEntriesStayUnreachable) {
    for (uint32_t code : {'A', 'B', 'C'}) Handle(code);
    Handle(LzwClearCode);
    EXPECT_EQ(258, d.NextCode);
    EXPECT_EQ(9, d.CodeWidth);
    EXPECT_EQ(LzwNoCode, d.PreviousCode);
    EXPECT_EQ("X", Handle('X'));
    // 259 was "BC" in the table before the Clear; now it is not yet defined.
    Feed(259);
    EXPECT_EQ(StatusBadCodeStream, StatusCode);
}

TEST_F(LzwDecoder, CodeEqualToNextCodeIsThePreviousStringAndItsFirstCharacter) {
    EXPECT_EQ("D", Handle('D'));
    EXPECT_EQ("DD", Handle(258));
    EXPECT_EQ("DDD", Handle(259));
    EXPECT_EQ(StatusOk, StatusCode);
}

TEST_F(LzwDecoder, EndOfInformationEndsTheStreamAndResetsTheTable) {
    Handle('A');
    Handle('B');
    EXPECT_EQ(LzwCodeOutcome::Ended, Feed(LzwEndCode));
    EXPECT_EQ(StatusOk, StatusCode);
    EXPECT_EQ(258, d.NextCode);
    EXPECT_EQ(9, d.CodeWidth);
    EXPECT_EQ(LzwNoCode, d.PreviousCode);
    EXPECT_EQ(0u, d.CodeBit);
}

// Spans cut anywhere, and room for any number of bytes a step, give the
// stream's bytes; the step that meets End-of-Information says so and takes
// nothing after it; a damaged code is status 7 with the bytes before it.
TEST(LzwRawDecoder, SpansCutAnywhereGiveTheSameBytes) {
    std::vector<uint8_t> data;
    for (int i = 0; i < 5000; i++) data.push_back(static_cast<uint8_t>(i % 300 < 200 ? i / 300 : i * 37 % 11));
    std::vector<uint8_t> stream = LzwEncode(data);
    const size_t codeBytes = stream.size();
    stream.insert(stream.end(), {0xAB, 0xCD});  // after End: not data
    auto d = std::make_unique<LzwDecoderRecord>();
    const size_t pieces[][2] = {{1, 1}, {1, 5000}, {3, 7}, {17, 3}, {5000, 1}, {40, 4096}, {100000, 100000}};
    for (const auto& piece : pieces) {
        ResetLzwDecoder(*d);
        RawDecodeResult r = DecodeInPieces(*d, DecodeLzw, stream, piece[0], piece[1], data.size() + 1);
        EXPECT_TRUE(r.Out == data) << piece[0] << " in, " << piece[1] << " out";
        EXPECT_TRUE(r.Ended) << piece[0] << " in, " << piece[1] << " out";
        EXPECT_EQ(0, r.Status);
        EXPECT_EQ(codeBytes, r.Consumed) << piece[0] << " in, " << piece[1] << " out";
    }
    // 'A', then code 300, which has no string yet.
    const std::vector<uint8_t> damaged = {static_cast<uint8_t>('A' >> 1), static_cast<uint8_t>('A' << 7 | 300 >> 2),
                                          static_cast<uint8_t>(300 << 6), 0};
    ResetLzwDecoder(*d);
    RawDecodeResult r = DecodeInPieces(*d, DecodeLzw, damaged, 1, 100, 100);
    EXPECT_EQ(std::vector<uint8_t>{'A'}, r.Out);
    EXPECT_EQ(StatusBadCodeStream, r.Status);
}

// A string of 3,838 characters, the longest a table can build, fits. Strings
// are written chunk by chunk for their recorded length, so no chain can run
// in a cycle; an entry whose length passes what the stack holds (only a
// damaged table could have one) is status 7, with nothing written past it.
TEST_F(LzwDecoder, StackHoldsLongestStringAndRefusesLongerOnes) {
    Handle('A');
    std::string s;
    for (uint32_t code = 258; code <= 4094 && StatusCode == StatusOk; code++) s = Handle(code);
    ASSERT_EQ(StatusOk, StatusCode);
    EXPECT_EQ(std::string(3838, 'A'), s);

    struct TooLong {
        const char* Name;
        uint32_t Lm1;    // of entry 258
        uint16_t Code;   // 258 itself, or 259 (NextCode): entry 258's string and one more
    } cases[] = {
        {"one past the stack", LzwStackTop, 258},
        {"code NextCode one past the stack", LzwStackTop - 1, 259},
        {"the largest length", 0xFFFE, 258},
    };
    for (const TooLong& c : cases) {
        SetUp();
        d.Table[258] = LzwPack('x', 258, c.Lm1);
        d.NextCode = 259;
        d.PreviousCode = 258;
        Feed(c.Code);
        EXPECT_EQ(StatusBadCodeStream, StatusCode) << c.Name;
        EXPECT_LE(d.StackCount, LzwStackTop) << c.Name;
    }
}

TEST(LzwBitSource, PiecesOfAnyWidthFollowTheDecodedBits) {
    std::vector<uint8_t> data;
    for (int i = 0; i < 200; i++) data.push_back(static_cast<uint8_t>(i * 37 % 11 * 23));
    const std::vector<uint32_t> widthRuns[] = {
        {1, 1, 1, 1, 1, 1, 1, 1, 8}, {4, 24, 4, 32, 3, 5}, {7, 9, 12, 4, 32, 1}, {24, 24, 24, 8}, {32, 32, 32, 32},
    };
    for (const auto& widths : widthRuns) {
        LoadStream(LzwEncode(data));
        size_t bit = 0;
        for (size_t i = 0; bit + 32 <= 8 * data.size(); i++) {
            uint32_t n = widths[i % widths.size()];
            ASSERT_EQ(BitsAt(data, bit, n), ReadLzwBits(n)) << "piece " << i << " of " << n << " bits";
            ASSERT_EQ(StatusOk, StatusCode);
            bit += n;
        }
    }
    // Past the End-of-Information code there is no strip to go on with.
    LoadStream(LzwEncode({1, 2}));
    ReadLzwBits(16);
    EXPECT_EQ(StatusOk, StatusCode);
    ReadLzwBits(1);
    EXPECT_EQ(StatusDataExhausted, StatusCode);
    StatusCode = StatusOk;
}

}  // namespace

// The LZW decoder's own state, code by code: where the width grows (never
// past 12 bits), what a Clear, an End-of-Information and a code with no
// string do to the table and the strip input, the stack limits; and ReadLzwBits handing out the
// decoded stream in pieces of any width.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/module_state.h"
#include "loaded_stream.h"
#include "lzw_stream_builder.h"
#include "read/reader_state.h"

namespace {

class LzwDecoder : public testing::Test {
protected:
    void SetUp() override {
        StatusCode = StatusOk;
        ResetLzwDecoder(Reader.Lzw, Reader.StripInput.NextStrip);
    }
    void TearDown() override { StatusCode = StatusOk; }

    // Handles a code and takes its string off the stack, as delivery would.
    std::string Handle(uint32_t code) {
        LzwDecoderRecord& d = Reader.Lzw;
        HandleLzwCode(Reader.Lzw, static_cast<uint16_t>(code));
        std::string s(reinterpret_cast<const char*>(d.Stack) + (LzwStackTop + 1 - d.StackCount), d.StackCount);
        d.StackCount = 0;
        return s;
    }
};

TEST_F(LzwDecoder, WidthGrowsOneEntryEarlyAndStopsAt12Bits) {
    struct Step {
        uint32_t NextCode, Width;
    } steps[] = {{510, 9}, {511, 10}, {1022, 10}, {1023, 11}, {2046, 11}, {2047, 12}, {4094, 12}, {4095, 12}};
    Handle('A');
    for (const Step& s : steps) {
        while (Reader.Lzw.NextCode < s.NextCode) Handle('A' + Reader.Lzw.NextCode % 7);
        ASSERT_EQ(StatusOk, StatusCode);
        EXPECT_EQ(s.Width, Reader.Lzw.CodeWidth) << "at NextCode " << s.NextCode;
    }
    // Entry 4,095 is the table's last: the width stays 12 for the Clear that follows.
    Handle('B');
    ASSERT_EQ(StatusOk, StatusCode);
    EXPECT_EQ(4096, Reader.Lzw.NextCode);
    EXPECT_EQ(12, Reader.Lzw.CodeWidth);
    EXPECT_EQ('B', LzwSuffix(Reader.Lzw.Table[4095]));
    Handle(LzwClearCode);
    EXPECT_EQ(StatusOk, StatusCode);
    EXPECT_EQ(9, Reader.Lzw.CodeWidth);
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
            while (Reader.Lzw.NextCode < 4096 && StatusCode == StatusOk) Handle('A');
        }
        ASSERT_EQ(StatusOk, StatusCode) << c.Name;
        HandleLzwCode(Reader.Lzw, static_cast<uint16_t>(c.Code));
        EXPECT_EQ(StatusBadCodeStream, StatusCode) << c.Name;
    }
}

TEST_F(LzwDecoder, ClearRestartsTableAndOldEntriesStayUnreachable) {
    for (uint32_t code : {'A', 'B', 'C'}) Handle(code);
    Handle(LzwClearCode);
    LzwDecoderRecord& d = Reader.Lzw;
    EXPECT_EQ(258, d.NextCode);
    EXPECT_EQ(9, d.CodeWidth);
    EXPECT_EQ(LzwNoCode, d.PreviousCode);
    EXPECT_EQ("X", Handle('X'));
    // 259 was "BC" in the table before the Clear; now it is not yet defined.
    HandleLzwCode(Reader.Lzw, 259);
    EXPECT_EQ(StatusBadCodeStream, StatusCode);
}

TEST_F(LzwDecoder, CodeEqualToNextCodeIsThePreviousStringAndItsFirstCharacter) {
    EXPECT_EQ("D", Handle('D'));
    EXPECT_EQ("DD", Handle(258));
    EXPECT_EQ("DDD", Handle(259));
    EXPECT_EQ(StatusOk, StatusCode);
}

TEST_F(LzwDecoder, EndOfInformationEndsTheStripsData) {
    StripInputRecord& in = Reader.StripInput;
    in.BufferRemaining = 5;
    in.NextStrip = 2;
    in.StripRemaining = 100;
    in.PendingBits = 0xE0;
    in.PendingBitCount = 3;
    Handle('A');
    Handle('B');
    Handle(LzwEndCode);
    EXPECT_EQ(0, in.BufferRemaining);
    EXPECT_EQ(0u, in.StripRemaining);
    EXPECT_EQ(0, in.PendingBitCount);
    EXPECT_EQ(0, in.PendingBits);
    EXPECT_EQ(2u, in.NextStrip);
    EXPECT_EQ(258, Reader.Lzw.NextCode);
    EXPECT_EQ(LzwNoCode, Reader.Lzw.PreviousCode);
    // More of the strip's stream is more than the strip holds.
    RefillStripBuffer();
    EXPECT_EQ(StatusDataExhausted, StatusCode);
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
        LzwDecoderRecord& d = Reader.Lzw;
        d.Table[258] = LzwPack('x', 258, c.Lm1);
        d.NextCode = 259;
        d.PreviousCode = 258;
        HandleLzwCode(Reader.Lzw, c.Code);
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

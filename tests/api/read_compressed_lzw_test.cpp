// LZW strips through ReadTIFF: hand-made code streams, one per rule of the
// decoder (the table, the early change, the limits, End-of-Information and
// strip ends), round trips of encoded images of every depth, and corrupt
// data that must end in a status, never in a crash or a hang.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "api_binding.h"
#include "compressed_tiff.h"
#include "lzw_stream_builder.h"
#include "read_call.h"
#include "temp_dir.h"

namespace {

struct LzwCase {
    std::string Name;
    TestImage Image;  // 8-bit palette
    std::vector<std::vector<uint8_t>> Strips;
    std::vector<uint8_t> Decoded;  // the file rows, top first, as far as the read gets
    uint32_t Status = StatusOk;
    uint32_t RowsStored = 0;
};

TestImage Palette8(uint32_t width, uint32_t length, uint32_t rowsPerStrip = 0) {
    TestImage image;
    image.Width = width;
    image.Length = length;
    image.RowsPerStrip = rowsPerStrip;
    return image;
}

LzwCase Ok(const std::string& name, TestImage image, std::vector<std::vector<uint8_t>> strips,
           std::vector<uint8_t> decoded) {
    LzwCase c{name, image, std::move(strips), std::move(decoded), StatusOk, image.Length};
    return c;
}

LzwCase Fails(const std::string& name, TestImage image, std::vector<std::vector<uint8_t>> strips,
              std::vector<uint8_t> decoded, uint32_t status, uint32_t rowsStored) {
    LzwCase c{name, image, std::move(strips), std::move(decoded), status, rowsStored};
    return c;
}

// Clear, then literal codes until the decoder's next code is nextCode; the
// bytes they decode to go to *decoded.
LzwStreamBuilder FilledTable(uint32_t nextCode, std::vector<uint8_t>* decoded) {
    LzwStreamBuilder s;
    s.Code(LzwClearCode);
    for (uint32_t i = 0; s.NextCode() < nextCode || i == 0; i++) {
        s.Code(i % 251);
        decoded->push_back(static_cast<uint8_t>(i % 251));
    }
    return s;
}

// Fills to 4094 (12 bits), adds one more entry (the width goes to 13), then
// sends Clear with 13 bits and goes on with 9-bit codes to 4,000 bytes.
LzwCase WidthAtTheTopOfTheTable() {
    std::vector<uint8_t> decoded;
    LzwStreamBuilder s = FilledTable(4094, &decoded);
    s.Code(77);  // read with 12 bits; NextCode becomes 4095
    decoded.push_back(77);
    s.Code(LzwClearCode);  // read with 13 bits
    while (decoded.size() < 4000) {
        uint8_t byte = static_cast<uint8_t>(decoded.size() % 7);
        s.Code(byte);
        decoded.push_back(byte);
    }
    s.Code(LzwEndCode);
    return Ok("TableAt4094ReadsTwelveBitsAndAt4095Thirteen", Palette8(1000, 4), {s.Bytes()}, decoded);
}

// NextCode at 4095: the next code that adds an entry would fill the table.
LzwCase AddingAtFullTable() {
    std::vector<uint8_t> decoded;
    LzwStreamBuilder s = FilledTable(4095, &decoded);
    s.Bits(5, 13).Code(LzwEndCode);
    return Fails("AddingCodeAtNextCode4095IsRefused", Palette8(1000, 4), {s.Bytes()}, decoded, StatusBadCodeStream, 3);
}

LzwCase CodeBeyondTable(uint32_t code) {
    std::vector<uint8_t> decoded;
    LzwStreamBuilder s = FilledTable(4095, &decoded);
    s.Bits(code, 13);
    return Fails("CodeOf" + std::to_string(code) + "IsRefused", Palette8(1000, 4), {s.Bytes()}, decoded,
                 StatusBadCodeStream, 3);
}

// Entry 300 is written by a first table (prefix 'B', suffix 'C'); after a
// Clear, code 300 lies above NextCode: the previous string plus that stale
// suffix, and the entry stays as it was for its second use.
LzwCase StaleEntry() {
    LzwStreamBuilder s;
    s.Codes({LzwClearCode, 'A'}).Repeat('B', 42).Code('C');
    s.Codes({LzwClearCode, 'D', 300, 300, LzwEndCode});
    std::vector<uint8_t> decoded = Concat(Text("A" + std::string(42, 'B') + "C"), Text("D" "DC" "BCC"));
    return Ok("CodeAboveNextCodeTakesStaleSuffixAndKeepsEntry", Palette8(50, 1), {s.Bytes()}, decoded);
}

// One code stream over three strips and an empty one, cut inside codes once
// the width is 10.
LzwCase StreamOverStrips() {
    TestImage image = Palette8(300, 4, 1);
    std::mt19937 rng(7);
    std::vector<uint8_t> data(1200);
    for (auto& b : data) b = static_cast<uint8_t>(rng() % 8);
    std::vector<uint8_t> stream = LzwEncode(data);
    std::vector<std::vector<uint8_t>> strips = {{stream.begin(), stream.begin() + 101},
                                                {},
                                                {stream.begin() + 101, stream.begin() + 333},
                                                {stream.begin() + 333, stream.end()}};
    return Ok("StripWithoutEndOfInformationContinuesBitForBit", image, strips, data);
}

std::vector<LzwCase> LzwCases() {
    auto codes = [](std::initializer_list<uint32_t> list) { return LzwStreamBuilder().Codes(list).Bytes(); };
    std::vector<LzwCase> cases = {
        Ok("StreamWithoutLeadingClear", Palette8(4, 1), {codes({'A', 'B', 258, LzwEndCode})}, Text("ABAB")),
        Ok("RepeatedClearCodesAreHarmless", Palette8(4, 1),
           {codes({LzwClearCode, LzwClearCode, LzwClearCode, 'A', 'B', 258, LzwEndCode})}, Text("ABAB")),
        Ok("ClearRightAfterEndOfInformation", Palette8(4, 2, 1),
           {codes({LzwClearCode, 'A', 'B', 258, LzwEndCode}), codes({LzwClearCode, 'C', 'D', 258, LzwEndCode})},
           Text("ABABCDCD")),
        // 258 = "AB", then 260 is the next code: "AB" + 'A'.
        Ok("CodeEqualToNextCodeRepeatsFirstCharacter", Palette8(7, 1),
           {codes({LzwClearCode, 'A', 'B', 258, 260, LzwEndCode})}, Text("ABABABA")),
        // A fresh stream and a Clear both take the low 8 bits of a table code.
        Ok("FirstCodeAbove257GivesItsLowByte", Palette8(2, 2, 1),
           {codes({0x1C1, 'B', LzwEndCode}), codes({LzwClearCode, 0x1D2, 'C', LzwEndCode})},
           {0xC1, 'B', 0xD2, 'C'}),
        StaleEntry(),
        WidthAtTheTopOfTheTable(),
        AddingAtFullTable(),
        CodeBeyondTable(4096),
        CodeBeyondTable(8191),
        // The rest of strip 0 would decode to "XYXY" if it were read.
        Ok("EndOfInformationSkipsRestOfStrip", Palette8(4, 2, 1),
           {codes({LzwClearCode, 'A', 'B', 258, LzwEndCode, 'X', 'Y', 258, LzwEndCode}),
            codes({LzwClearCode, 'C', 'D', 258, LzwEndCode})},
           Text("ABABCDCD")),
        // Strip 0 is longer than one buffer load: its unloaded pieces are dropped too.
        Ok("EndOfInformationSkipsUnloadedPiecesOfStrip", Palette8(4, 2, 1),
           {Concat(codes({LzwClearCode, 'A', 'B', 258, LzwEndCode}), std::vector<uint8_t>(5000, 0x2C)),
            codes({LzwClearCode, 'C', 'D', 258, LzwEndCode})},
           Text("ABABCDCD")),
        StreamOverStrips(),
        Ok("EndOfInformationInsideRowGoesOnWithNextStrip", Palette8(4, 1, 1),
           {codes({LzwClearCode, 'A', 'B', LzwEndCode, 'X'}), codes({LzwClearCode, 'C', 'D', LzwEndCode})},
           Text("ABCD")),
        Fails("StreamCutShortStopsWithRowsBefore", Palette8(4, 3),
              {codes({LzwClearCode, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'})}, Text("abcdefgh"),
              StatusDataExhausted, 2),
        Fails("BitsWantedAfterLastEndOfInformation", Palette8(4, 2), {codes({LzwClearCode, 'A', 'B', 258, LzwEndCode})},
              Text("ABAB"), StatusDataExhausted, 1),
        // 259 above NextCode makes entry 259 point at itself: 258 then 259.
        Fails("CyclicPrefixChainIsRefused", Palette8(8, 1), {codes({LzwClearCode, 'A', 259, 258, 259, LzwEndCode})}, {},
              StatusBadCodeStream, 0),
    };
    return cases;
}

void PrintTo(const LzwCase& c, std::ostream* os) { *os << c.Name; }

class LzwStreams : public testing::TestWithParam<LzwCase> {};

TEST_P(LzwStreams, DecodeToTheirRowsOrStatus) {
    const auto& c = GetParam();
    ExpectStripsDecode(c.Name, c.Image, CompressionLzw, c.Strips, c.Decoded, c.Status, c.RowsStored);
}

INSTANTIATE_TEST_SUITE_P(Cases, LzwStreams, testing::ValuesIn(LzwCases()),
                         [](const testing::TestParamInfo<LzwCase>& info) { return info.param.Name; });

// Entries never written since load hold suffix 0.
TEST(LzwStaleEntries, NeverWrittenEntryGivesZeroSuffix) {
    ReloadApi();
    std::vector<uint8_t> strip = LzwStreamBuilder().Codes({LzwClearCode, 'A', 500, LzwEndCode}).Bytes();
    TestImage image = Palette8(3, 1);
    std::string path = CompressedTiff(image, CompressionLzw, {strip}).Write(TempPath("lzw_zero_suffix.tif"));
    ReadOutcome out = ReadTiff(path);
    ASSERT_EQ(StatusOk, out.Status);
    EXPECT_EQ((std::vector<uint8_t>{'A', 'A', 0, 0}), out.Bits);
}

struct RoundTrip {
    uint32_t Bits, Width, Length, RowsPerStrip;
    ByteOrder Order;
};

// Every depth through ReadLzwBits, rows with pad bits, several strips, and
// images long enough for the encoder to clear a full table.
TEST(LzwRoundTrip, EncodedImagesReadBackExactly) {
    const RoundTrip trips[] = {
        {1, 13, 9, 4, ByteOrder::Little}, {4, 7, 5, 2, ByteOrder::Big},   {8, 300, 100, 17, ByteOrder::Little},
        {8, 5, 3, 0, ByteOrder::Big},     {24, 61, 40, 9, ByteOrder::Big}, {32, 33, 20, 0, ByteOrder::Little},
    };
    for (const RoundTrip& t : trips) {
        TestImage image;
        image.PixelBits = t.Bits;
        image.Width = t.Width;
        image.Length = t.Length;
        image.RowsPerStrip = t.RowsPerStrip;
        image.Order = t.Order;
        image.Seed = t.Width;
        std::vector<std::vector<uint8_t>> rows = RandomRows(image);
        std::vector<std::vector<uint8_t>> strips;
        for (const auto& s : StripsOfRows(image, rows)) strips.push_back(LzwEncode(s));
        std::string path = CompressedTiff(image, CompressionLzw, strips).Write(TempPath("lzw_round_trip.tif"));
        ReadOutcome out = ReadTiff(path);
        ASSERT_EQ(StatusOk, out.Status) << t.Bits << " bits, " << t.Width << " x " << t.Length;
        EXPECT_EQ(ExpectedBitmap(image, rows), out.Bits) << t.Bits << " bits, " << t.Width << " x " << t.Length;
    }
}

// Random bytes, and valid streams with bits flipped, as LZW strips: any of
// the statuses that data can cause, or success; the exact-size buffers of
// ReadTiff catch a write past the bitmap.
TEST(LzwCorruptData, EndsInStatusNeverCrashOrHang) {
    std::mt19937 rng(2024);
    TestImage image = Palette8(64, 16, 5);
    std::vector<uint8_t> clean(64 * 16);
    for (auto& b : clean) b = static_cast<uint8_t>(rng() % 5);
    std::vector<uint8_t> valid = LzwEncode(clean);
    for (int round = 0; round < 300; round++) {
        std::vector<std::vector<uint8_t>> strips(1 + rng() % 4);
        for (auto& s : strips) {
            if (round % 2 == 0) {
                s.resize(rng() % 700);
                for (auto& b : s) b = static_cast<uint8_t>(rng());
            } else {
                s = valid;
                for (int flips = 0; flips < 3; flips++) s[rng() % s.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            }
        }
        std::string path = CompressedTiff(image, CompressionLzw, strips).Write(TempPath("lzw_corrupt.tif"));
        ReadOutcome out = ReadTiff(path);
        EXPECT_TRUE(out.Status == StatusOk || out.Status == StatusDataExhausted || out.Status == StatusBadCodeStream)
            << "round " << round << ": status " << out.Status;
    }
}

}  // namespace

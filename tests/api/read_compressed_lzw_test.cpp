// LZW strips through ReadTIFF: hand-made code streams, one per rule of the
// decoder (the table, the early change, the limits, End-of-Information and
// strip ends, as src/read/lzw_format.md gives them), round trips of encoded
// images of every depth, and corrupt data that must end in a status, never
// in a crash or a hang.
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

// Fills the table to its last entry, 4,095, with 12-bit codes, then sends
// Clear in 12 bits (as encoders that use the whole table do) and goes on
// with 9-bit codes to 4,000 bytes.
LzwCase WholeTableThenClear() {
    std::vector<uint8_t> decoded;
    LzwStreamBuilder s = FilledTable(4095, &decoded);
    s.Code(77);  // adds entry 4,095: the table is full
    decoded.push_back(77);
    s.Code(LzwClearCode);  // still 12 bits
    while (decoded.size() < 4000) {
        uint8_t byte = static_cast<uint8_t>(decoded.size() % 7);
        s.Code(byte);
        decoded.push_back(byte);
    }
    s.Code(LzwEndCode);
    return Ok("StreamUsingEntry4095ReadsTwelveBitsToItsClear", Palette8(1000, 4), {s.Bytes()}, decoded);
}

// The table is full (entry 4,095 added) and the next code is not Clear.
LzwCase AddingAtFullTable() {
    std::vector<uint8_t> decoded;
    LzwStreamBuilder s = FilledTable(4095, &decoded);
    s.Code(77).Code(5).Code(LzwEndCode);
    decoded.push_back(77);
    return Fails("CodeAfterFullTableIsRefused", Palette8(1000, 4), {s.Bytes()}, decoded, StatusBadCodeStream, 3);
}

LzwCase CodeAboveTable(uint32_t nextCode, uint32_t code) {
    std::vector<uint8_t> decoded;
    LzwStreamBuilder s = FilledTable(nextCode, &decoded);
    s.Code(code);
    return Fails("CodeOf" + std::to_string(code) + "AtNextCode" + std::to_string(nextCode) + "IsRefused",
                 Palette8(1000, 4), {s.Bytes()}, decoded, StatusBadCodeStream,
                 static_cast<uint32_t>(decoded.size() / 1000));
}

// Entry 300 is written by a first table; after a Clear, code 300 lies above
// NextCode: it has no string, and what the first table left there must
// not show.
LzwCase StaleEntry() {
    LzwStreamBuilder s;
    s.Codes({LzwClearCode, 'A'}).Repeat('B', 42).Code('C');
    s.Codes({LzwClearCode, 'D', 300, 300, LzwEndCode});
    std::vector<uint8_t> decoded = Text("A" + std::string(42, 'B') + "C" "D");
    return Fails("CodeAboveNextCodeFromAnEarlierTableIsRefused", Palette8(50, 1), {s.Bytes()}, decoded,
                 StatusBadCodeStream, 0);
}

// Strips without End-of-Information whose codes go on past their rows:
// each strip's rows come from its own codes, the rest is dropped.
LzwCase StripsWithoutEnd() {
    auto codes = [](std::initializer_list<uint32_t> list) { return LzwStreamBuilder().Codes(list).Bytes(); };
    return Ok("StripsWithoutEndOfInformationEachStartAfresh", Palette8(4, 3, 1),
              {codes({LzwClearCode, 'a', 'b', 258, 'X', 'Y'}), codes({'c', 'd', 258, 260, 'Z'}),
               codes({LzwClearCode, 'e', 'f', 'g', 'h', 258})},
              Text("abab" "cdcd" "efgh"));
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
        // The table is empty at a fresh stream and after a Clear: a table
        // code has no string there.
        Fails("FirstCodeOfAStreamAbove257IsRefused", Palette8(2, 2, 1), {codes({0x1C1, 'B', LzwEndCode})}, {},
              StatusBadCodeStream, 0),
        Fails("FirstCodeAfterClearAbove257IsRefused", Palette8(2, 2, 1),
              {codes({'A', 'B', LzwEndCode}), codes({LzwClearCode, 258, 'C', LzwEndCode})}, Text("AB"),
              StatusBadCodeStream, 1),
        StaleEntry(),
        WholeTableThenClear(),
        AddingAtFullTable(),
        CodeAboveTable(300, 302),
        CodeAboveTable(4000, 4095),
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
        StripsWithoutEnd(),
        // The strip's stream ends inside its row: what follows End is not data.
        Fails("EndOfInformationInsideRowEndsTheStrip", Palette8(4, 2, 1),
              {codes({LzwClearCode, 'A', 'B', LzwEndCode, 'X', 'Y'}), codes({LzwClearCode, 'C', 'D', 'E', 'F', LzwEndCode})},
              {}, StatusDataExhausted, 0),
        Fails("ShortStripKeepsTheStripsBefore", Palette8(4, 3, 1),
              {codes({LzwClearCode, 'A', 'B', 'C', 'D', LzwEndCode}), codes({LzwClearCode, 'E', 'F', LzwEndCode}),
               codes({LzwClearCode, 'G', 'H', 'I', 'J', LzwEndCode})},
              Text("ABCD"), StatusDataExhausted, 1),
        Fails("StreamCutShortStopsWithRowsBefore", Palette8(4, 3),
              {codes({LzwClearCode, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'})}, Text("abcdefgh"),
              StatusDataExhausted, 2),
        Fails("BitsWantedAfterLastEndOfInformation", Palette8(4, 2), {codes({LzwClearCode, 'A', 'B', 258, LzwEndCode})},
              Text("ABAB"), StatusDataExhausted, 1),
        // 259 above NextCode would make entry 259 point at itself: refused first.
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

// Nothing of an earlier read reaches a later one: after a file that fills
// the table, a code above NextCode in another file is refused, every time.
TEST(LzwStaleEntries, EarlierTablesNeverReachALaterRead) {
    ReloadApi();
    std::vector<uint8_t> data(3000);
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint8_t>(i * 7 % 13);
    TestImage big = Palette8(100, 30);
    std::string full = CompressedTiff(big, CompressionLzw, {LzwEncode(data)}).Write(TempPath("lzw_full_table.tif"));
    ASSERT_EQ(StatusOk, ReadTiff(full).Status);
    std::vector<uint8_t> strip = LzwStreamBuilder().Codes({LzwClearCode, 'A', 500, LzwEndCode}).Bytes();
    std::string path = CompressedTiff(Palette8(3, 1), CompressionLzw, {strip}).Write(TempPath("lzw_stale_code.tif"));
    for (int read = 0; read < 2; read++) EXPECT_EQ(StatusBadCodeStream, ReadTiff(path).Status) << "read " << read;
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

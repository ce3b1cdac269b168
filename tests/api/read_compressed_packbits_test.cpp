// PackBits strips through ReadTIFF: hand-made runs for every kind of header,
// runs that go on across rows and strips, rows that end inside a byte or
// split a pixel between runs, data that ends early, and round trips.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "compressed_tiff.h"
#include "packbits_encoder.h"
#include "read_call.h"
#include "temp_dir.h"

namespace {

struct PackBitsCase {
    std::string Name;
    TestImage Image;
    std::vector<std::vector<uint8_t>> Strips;
    std::vector<uint8_t> Decoded;  // the file rows, top first, as far as the read gets
    uint32_t Status = StatusOk;
    uint32_t RowsStored = 0;
};

TestImage Image(uint32_t bits, uint32_t width, uint32_t length, uint32_t rowsPerStrip = 0) {
    TestImage image;
    image.PixelBits = bits;
    image.Width = width;
    image.Length = length;
    image.RowsPerStrip = rowsPerStrip;
    return image;
}

PackBitsCase Ok(const std::string& name, TestImage image, std::vector<std::vector<uint8_t>> strips,
                std::vector<uint8_t> decoded) {
    return PackBitsCase{name, image, std::move(strips), std::move(decoded), StatusOk, image.Length};
}

PackBitsCase Short(const std::string& name, TestImage image, std::vector<std::vector<uint8_t>> strips,
                   std::vector<uint8_t> decoded, uint32_t rowsStored) {
    return PackBitsCase{name, image, std::move(strips), std::move(decoded), StatusDataExhausted, rowsStored};
}

// 128 bytes 0, 1, 2 ... as one literal run.
PackBitsCase LongestLiteral() {
    std::vector<uint8_t> bytes(128);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<uint8_t>(i * 3);
    return Ok("Header127Gives128Literals", Image(8, 128, 1), {Concat({127}, bytes)}, bytes);
}

std::vector<PackBitsCase> PackBitsCases() {
    std::vector<PackBitsCase> cases = {
        Ok("Header0GivesOneLiteral", Image(8, 4, 1), {{0, 'a', 0, 'b', 0, 'c', 0, 'd'}}, Text("abcd")),
        LongestLiteral(),
        Ok("Header129Gives128Copies", Image(8, 130, 1), {{129, 'z', 1, 'x', 'y'}}, Text(std::string(128, 'z') + "xy")),
        Ok("Header255GivesTwoCopies", Image(8, 4, 1), {{255, 'p', 255, 'q'}}, Text("ppqq")),
        Ok("Header128IsSkippedEvenInARow", Image(8, 4, 1), {{128, 128, 1, 'a', 'b', 128, 128, 128, 255, 'c'}},
           Text("abcc")),
        Ok("LiteralRunGoesOnIntoNextRow", Image(8, 3, 2), {{5, 'a', 'b', 'c', 'd', 'e', 'f'}}, Text("abcdef")),
        Ok("ReplicateRunGoesOnIntoNextRow", Image(8, 3, 2), {{1, 'a', 'b', 253, 'c'}}, Text("abcccc")),
        // Runs that would pass a strip's rows are cut there: strip 1 starts
        // with a header of its own.
        Ok("LiteralRunIsCutAtTheStripsLastRow", Image(8, 3, 2, 1), {{5, 'a', 'b', 'c', 'X', 'Y', 'Z'}, {2, 'd', 'e', 'f'}},
           Text("abcdef")),
        Ok("ReplicateRunIsCutAtTheStripsLastRow", Image(8, 3, 2, 1), {{253, 'c'}, {1, 'x', 'y', 0, 'z'}}, Text("cccxyz")),
        Ok("DataAfterTheStripsRowsIsDropped", Image(8, 2, 2, 1), {{1, 'a', 'b', 3, 'j', 'u', 'n', 'k'}, {255, 'c'}},
           Text("abcc")),
        // Strip 0's bytes end inside its row: strip 1 is not read on its behalf.
        Short("StripEndingInsideItsRow", Image(8, 3, 2, 1), {{5, 'a', 'b'}, {2, 'd', 'e', 'f'}}, {}, 0),
        // 10 pixels: the low 6 bits of every second byte are fill, dropped.
        Ok("OneBitRowsDropFillBits", Image(1, 10, 3), {{1, 0xA5, 0x7F, 254, 0xFF, 0, 0x81}},
           {0xA5, 0x7F, 0xFF, 0xFF, 0xFF, 0x81}),
        Ok("RgbPixelSplitAcrossRuns", Image(24, 2, 1), {{0, 'R', 254, 'G', 1, 'B', 'x'}}, Text("RGGGBx")),
        // The literal of row 1 wants 128 bytes and gets 6.
        Short("RunThatNeverEndsStopsWithRowsBefore", Image(8, 4, 3), {{127, 1, 2, 3, 4, 5, 6}}, {1, 2, 3, 4}, 1),
        Short("DataEndingBeforeLastRow", Image(8, 4, 2), {{3, 'a', 'b', 'c', 'd'}}, Text("abcd"), 1),
        Short("NoOpHeadersAtTheEndDoNotHang", Image(8, 4, 2), {{3, 'a', 'b', 'c', 'd', 128, 128, 128}}, Text("abcd"), 1),
        Short("ReplicateHeaderWithoutItsByte", Image(8, 4, 2), {{3, 'a', 'b', 'c', 'd', 255}}, Text("abcd"), 1),
        Short("StripsEndingTwoRowsEarly", Image(8, 2, 4, 1), {{1, 'a', 'b'}, {255, 'c'}}, Text("abcc"), 2),
    };
    return cases;
}

void PrintTo(const PackBitsCase& c, std::ostream* os) { *os << c.Name; }

class PackBitsStreams : public testing::TestWithParam<PackBitsCase> {};

TEST_P(PackBitsStreams, DecodeToTheirRowsOrStatus) {
    const auto& c = GetParam();
    ExpectStripsDecode(c.Name, c.Image, CompressionPackBits, c.Strips, c.Decoded, c.Status, c.RowsStored);
}

INSTANTIATE_TEST_SUITE_P(Cases, PackBitsStreams, testing::ValuesIn(PackBitsCases()),
                         [](const testing::TestParamInfo<PackBitsCase>& info) { return info.param.Name; });

struct RoundTrip {
    uint32_t Bits, Width, Length, RowsPerStrip;
    ByteOrder Order;
};

// Encoded random rows (and rows of long runs) of every depth in strips, so
// runs start and end anywhere within pixels and rows.
TEST(PackBitsRoundTrip, EncodedImagesReadBackExactly) {
    const RoundTrip trips[] = {
        {1, 13, 9, 4, ByteOrder::Little}, {4, 7, 5, 2, ByteOrder::Big},   {8, 300, 20, 7, ByteOrder::Little}, {8, 500, 30, 0, ByteOrder::Little},
        {8, 5, 3, 0, ByteOrder::Big},     {24, 61, 10, 3, ByteOrder::Big}, {32, 33, 8, 0, ByteOrder::Little},
    };
    for (const RoundTrip& t : trips) {
        TestImage image = Image(t.Bits, t.Width, t.Length, t.RowsPerStrip);
        image.Order = t.Order;
        image.Seed = t.Width;
        std::vector<std::vector<uint8_t>> rows = RandomRows(image);
        std::mt19937 rng(t.Bits);
        for (auto& row : rows)
            for (size_t i = 1; i < row.size(); i++)
                if (rng() % 4 != 0) row[i] = row[i - 1];  // runs of all lengths
        std::vector<std::vector<uint8_t>> strips;
        for (const auto& s : StripsOfRows(image, rows)) strips.push_back(PackBitsEncode(s));
        std::string path =
            CompressedTiff(image, CompressionPackBits, strips).Write(TempPath("packbits_round_trip.tif"));
        ReadOutcome out = ReadTiff(path);
        ASSERT_EQ(StatusOk, out.Status) << t.Bits << " bits, " << t.Width << " x " << t.Length;
        EXPECT_EQ(ExpectedBitmap(image, rows), out.Bits) << t.Bits << " bits, " << t.Width << " x " << t.Length;
    }
}

// Random bytes as PackBits data: success or the strips running out, and
// nothing written past the exact-size bitmap.
TEST(PackBitsCorruptData, EndsInStatusNeverCrashOrHang) {
    std::mt19937 rng(77);
    for (int round = 0; round < 200; round++) {
        TestImage image = Image(round % 2 ? 24 : 1, 1 + rng() % 40, 1 + rng() % 12, 1 + rng() % 4);
        std::vector<std::vector<uint8_t>> strips((image.Length + image.RowsPerStrip - 1) / image.RowsPerStrip);
        for (auto& s : strips) {
            s.resize(rng() % 200);
            for (auto& b : s) b = static_cast<uint8_t>(rng());
        }
        std::string path = CompressedTiff(image, CompressionPackBits, strips).Write(TempPath("packbits_corrupt.tif"));
        ReadOutcome out = ReadTiff(path);
        EXPECT_TRUE(out.Status == StatusOk || out.Status == StatusDataExhausted)
            << "round " << round << ": status " << out.Status;
    }
}

}  // namespace

// The LZW encoder on its own: exact code streams, streams that fill the
// table, and one stream spread over the pieces of a single strip. Every
// stream is decoded by a strict reference decoder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/module_state.h"
#include "lzw_reference_decoder.h"
#include "platform/file.h"
#include "temp_dir.h"
#include "write/lzw_encoder.h"
#include "write/output_file.h"
#include "write/writer_state.h"

namespace {

class LzwEncoderTest : public ::testing::Test {
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }

    // A fresh, empty output file and a closed encoder.
    void Restart() {
        Close();
        Open();
    }

    // One LzwCompress call on bytes [at, at + n) of input.
    uint16_t Compress(const std::vector<uint8_t>& input, size_t at, size_t n, bool finish) {
        std::memcpy(Writer.RawStrip, input.data() + at, n);
        return LzwCompress(Writer.LzwEncoder, Writer.RawStrip, static_cast<uint16_t>(n), finish);
    }
    // What reached the file, the output buffer handed on first.
    std::vector<uint8_t> Written() const {
        FlushOutput();
        return ReadWholeFile(path_);
    }

private:
    void Open() {
        if (!path_.empty()) std::remove(path_.c_str());
        const std::string target = TempPath("lzw-unit.bin");
        ASSERT_TRUE(FileInspectTarget(target.c_str(), &Writer.Place));
        ASSERT_TRUE(FileCreateBeside(&Writer.Place, &Writer.OutputFile));
        // Named now, so that what reaches the file can be read back by name.
        ASSERT_TRUE(FileReadyNew(&Writer.Place, Writer.OutputFile));
        const std::string name = Writer.Place.NewName.Text;
        path_ = name.find_first_of("/\\") != std::string::npos ? name
                                                               : target.substr(0, target.find_last_of("/\\") + 1) + name;
        Writer.FileEnd = 0;
        Writer.OutputFill = 0;
        open_ = true;
        StatusCode = StatusOk;
        ResetEncoder(Writer.LzwEncoder, WriteOutput);
    }
    void Close() {
        if (open_) {
            FileClose(Writer.OutputFile);
            FileReleasePlace(&Writer.Place);
        }
        open_ = false;
    }

    std::string path_;
    bool open_ = false;
};

std::vector<uint8_t> RandomBytes(size_t n, uint32_t alphabet, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() % alphabet);
    return bytes;
}

// Image-like rows: slow gradients with a little noise.
std::vector<uint8_t> GradientBytes(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; i++) bytes[i] = static_cast<uint8_t>((i % 300) / 3 + random() % 3);
    return bytes;
}

struct StreamCase {
    const char* Name;
    std::vector<uint8_t> Input;
};

std::vector<StreamCase> TableFillingInputs() {
    return {
        {"random bytes", RandomBytes(8192 * 12, 256, 1)},
        {"four-letter alphabet", RandomBytes(8192 * 12, 4, 2)},
        {"gradient rows", GradientBytes(8192 * 12, 3)},
        {"one repeated byte", std::vector<uint8_t>(8192 * 12, 0x5A)},
    };
}

}  // namespace

TEST_F(LzwEncoderTest, ShortStripsGiveTheExactCodeStream) {
    const struct {
        std::vector<uint8_t> Input;
        std::vector<uint8_t> Stream;
    } cases[] = {
        // Clear, 0x41, End-of-Information, 9 bits each, five zero bits.
        {{0x41}, {0x80, 0x10, 0x60, 0x20}},
        // Clear, 0x41, 258 ("AA"), End-of-Information, four zero bits.
        {{0x41, 0x41, 0x41}, {0x80, 0x10, 0x60, 0x50, 0x10}},
    };
    size_t at = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(c.Stream.size(), Compress(c.Input, 0, c.Input.size(), true));
        std::vector<uint8_t> file = Written();
        EXPECT_EQ(c.Stream, std::vector<uint8_t>(file.begin() + at, file.end()));
        at = file.size();
    }
}

TEST_F(LzwEncoderTest, EveryNormalStripIsCompleteStreamThatRestartsFullTable) {
    for (const StreamCase& c : TableFillingInputs()) {
        Restart();
        std::vector<uint16_t> sizes;
        for (size_t at = 0; at < c.Input.size(); at += 8192) sizes.push_back(Compress(c.Input, at, 8192, true));
        std::vector<uint8_t> file = Written();
        size_t start = 0;
        for (size_t k = 0; k < sizes.size(); k++) {
            LzwDecoded d = DecodeLzwStream(file.data() + start, sizes[k]);
            ASSERT_TRUE(d.Ok) << c.Name << ", strip " << k;
            EXPECT_EQ(sizes[k], d.Length) << c.Name << ", strip " << k;
            EXPECT_LE(d.HighestNextCode, 4093u) << c.Name;
            ASSERT_EQ(std::vector<uint8_t>(c.Input.begin() + 8192 * k, c.Input.begin() + 8192 * (k + 1)), d.Bytes)
                << c.Name << ", strip " << k;
            start += sizes[k];
        }
        EXPECT_EQ(file.size(), start) << c.Name;
    }
}

TEST_F(LzwEncoderTest, RandomStripFillsTableAndSendsClearInTwelveBits) {
    std::vector<uint8_t> input = RandomBytes(8192, 256, 7);
    uint16_t size = Compress(input, 0, input.size(), true);
    LzwDecoded d = DecodeLzwStream(Written().data(), size);
    ASSERT_TRUE(d.Ok);
    EXPECT_EQ(input, d.Bytes);
    EXPECT_GE(d.ClearCodes, 2u);
    EXPECT_EQ(4093u, d.HighestNextCode);
}

TEST_F(LzwEncoderTest, PiecesOfOneStripFormOneStreamClosedByEmptyFinish) {
    for (const StreamCase& c : TableFillingInputs()) {
        Restart();
        // Piece sizes that are not multiples of anything, so codes end inside bytes.
        const size_t pieces[] = {8192, 8190, 1, 8191, 7, 8192, 5000};
        uint32_t sum = 0;
        size_t at = 0;
        bool endedInsideByte = false;
        for (size_t i = 0; at < c.Input.size(); i++) {
            size_t n = std::min(pieces[i % 7], c.Input.size() - at);
            sum += Compress(c.Input, at, n, false);
            endedInsideByte = endedInsideByte || Writer.LzwEncoder.OutBitCount != 0;
            at += n;
        }
        sum += LzwCompress(Writer.LzwEncoder, Writer.RawStrip, 0, true);
        std::vector<uint8_t> file = Written();
        ASSERT_EQ(file.size(), sum) << c.Name;
        EXPECT_TRUE(endedInsideByte) << c.Name;
        LzwDecoded d = DecodeLzwStream(file.data(), file.size());
        ASSERT_TRUE(d.Ok) << c.Name;
        EXPECT_EQ(file.size(), d.Length) << c.Name;
        EXPECT_LE(d.HighestNextCode, 4093u) << c.Name;
        ASSERT_EQ(c.Input, d.Bytes) << c.Name;
    }
}

TEST_F(LzwEncoderTest, PiecesThatNeverFillTableHoldOneClearCode) {
    std::vector<uint8_t> input = RandomBytes(3 * 1000, 2, 8);
    uint32_t sum = 0;
    for (size_t at = 0; at < input.size(); at += 1000) sum += Compress(input, at, 1000, false);
    sum += LzwCompress(Writer.LzwEncoder, Writer.RawStrip, 0, true);
    LzwDecoded d = DecodeLzwStream(Written().data(), sum);
    ASSERT_TRUE(d.Ok);
    EXPECT_EQ(1u, d.ClearCodes);
    EXPECT_EQ(input, d.Bytes);
}

TEST_F(LzwEncoderTest, OutputIsByteForByteTheDescribedEncoding) {
    for (const StreamCase& c : TableFillingInputs()) {
        for (bool finishEach : {true, false}) {
            Restart();
            std::vector<std::vector<uint8_t>> pieces;
            const size_t sizes[] = {8192, 8190, 3, 8192, 4097};
            for (size_t at = 0, i = 0; at < c.Input.size(); i++) {
                size_t n = std::min(sizes[i % 5], c.Input.size() - at);
                pieces.emplace_back(c.Input.begin() + at, c.Input.begin() + at + n);
                Compress(c.Input, at, n, finishEach);
                at += n;
            }
            if (!finishEach) LzwCompress(Writer.LzwEncoder, Writer.RawStrip, 0, true);
            ASSERT_TRUE(ReferenceLzwEncode(pieces, finishEach) == Written())
                << c.Name << (finishEach ? ", strips" : ", pieces of one strip");
        }
    }
}

namespace {

// Input shapes that load the string table differently: one character or
// two, long strings, every pair of characters, tables refilled many times.
std::vector<StreamCase> ShapedInputs() {
    std::vector<uint8_t> ramp(8192 * 5), slowRamp(8192 * 3), bilevel(8192 * 4), pairs(256 * 256 * 2);
    for (size_t i = 0; i < ramp.size(); i++) ramp[i] = static_cast<uint8_t>(i);
    for (size_t i = 0; i < slowRamp.size(); i++) slowRamp[i] = static_cast<uint8_t>(i / 37);
    std::mt19937 random(11);
    const uint8_t edges[] = {0x00, 0xFF, 0x0F, 0xF0, 0x3F, 0xFC, 0x80, 0x01};
    for (size_t i = 0; i < bilevel.size();) {  // runs of white and black with ragged edges
        size_t run = 1 + random() % 60;
        uint8_t b = (i / 61) % 2 ? 0xFF : 0x00;
        for (size_t k = 0; k < run && i < bilevel.size(); k++) bilevel[i++] = b;
        if (i < bilevel.size()) bilevel[i++] = edges[random() % 8];
    }
    for (size_t i = 0; i < 256 * 256; i++) {
        pairs[2 * i] = static_cast<uint8_t>(i >> 8);
        pairs[2 * i + 1] = static_cast<uint8_t>(i);
    }
    return {
        {"ramp of every byte value", ramp},
        {"slow ramp", slowRamp},
        {"bilevel rows", bilevel},
        {"every pair of characters", pairs},
        {"random bytes, many tables", RandomBytes(8192 * 40, 256, 12)},
        {"two values", RandomBytes(8192 * 6, 2, 13)},
        {"constant", std::vector<uint8_t>(8192 * 8, 0)},
    };
}

}  // namespace

// Each shape in whole strips, in strips of one byte and three, and as pieces
// of one strip: the stream is byte for byte the reference encoder's, so the
// table was emptied between strips and refilled alike.
TEST_F(LzwEncoderTest, ShapedInputsGiveTheReferenceStream) {
    for (const StreamCase& c : ShapedInputs()) {
        const struct {
            const char* Name;
            std::vector<size_t> Sizes;
            bool FinishEach;
        } splits[] = {
            {"strips", {8192}, true},
            {"strips of one byte and of three", {1, 3}, true},
            {"pieces of one strip", {8192, 1, 8191, 4000}, false},
        };
        for (const auto& split : splits) {
            Restart();
            std::vector<std::vector<uint8_t>> pieces;
            // Strips of one or three bytes are many: a prefix of the input will do.
            size_t total = split.Sizes[0] < 8 ? std::min<size_t>(c.Input.size(), 6000) : c.Input.size();
            for (size_t at = 0, i = 0; at < total; i++) {
                size_t n = std::min(split.Sizes[i % split.Sizes.size()], total - at);
                pieces.emplace_back(c.Input.begin() + at, c.Input.begin() + at + n);
                Compress(c.Input, at, n, split.FinishEach);
                at += n;
            }
            if (!split.FinishEach) LzwCompress(Writer.LzwEncoder, Writer.RawStrip, 0, true);
            ASSERT_TRUE(ReferenceLzwEncode(pieces, split.FinishEach) == Written()) << c.Name << ", " << split.Name;
        }
    }
}

namespace {

bool FailingOutput(const void*, uint32_t) {
    StatusCode = StatusShortTransfer;
    return false;
}

}  // namespace

// A stream abandoned when its output fails leaves codes in the table; the
// next image's reset empties it, so that image's stream is the reference's.
TEST_F(LzwEncoderTest, StreamAfterFailedWriteStartsFromEmptyTable) {
    std::vector<uint8_t> noise = RandomBytes(8192, 256, 14);
    ResetEncoder(Writer.LzwEncoder, FailingOutput);
    Compress(noise, 0, noise.size(), false);  // more than a buffer of codes: the write fails
    EXPECT_NE(StatusOk, StatusCode);
    StatusCode = StatusOk;
    ResetEncoder(Writer.LzwEncoder, WriteOutput);
    std::vector<uint8_t> gradient = GradientBytes(8192, 15);
    Compress(gradient, 0, gradient.size(), true);
    ASSERT_EQ(StatusOk, StatusCode);
    EXPECT_TRUE(ReferenceLzwEncode({gradient}, true) == Written());
}

// The codecs keep all their state in the record they are given: an encoder
// and decoders with records of their own give the module's results and
// leave the module's records exactly as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/module_state.h"
#include "loaded_stream.h"
#include "lzw_reference_decoder.h"
#include "packbits_encoder.h"
#include "raw_decode.h"
#include "read/lzw_decoder.h"
#include "read/packbits_decoder.h"
#include "read/reader_state.h"
#include "write/lzw_encoder.h"
#include "write/writer_state.h"

namespace {

std::vector<uint8_t> Sent;

bool Collect(const void* bytes, uint32_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    Sent.insert(Sent.end(), p, p + n);
    return true;
}

// A copy of a module record, to show that a codec run left it alone.
template <typename Record>
std::vector<uint8_t> Snapshot(const Record& r) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
    return std::vector<uint8_t>(p, p + sizeof r);
}

struct CodecCase {
    const char* Name;
    std::vector<uint8_t> Input;
    uint32_t Piece;  // bytes per call
};

std::vector<CodecCase> Cases() {
    std::mt19937 random(7);
    std::vector<uint8_t> noise(30000), gradient(30000), runs(20000, 'r');
    for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
    for (size_t i = 0; i < gradient.size(); i++) gradient[i] = static_cast<uint8_t>(i % 300 / 3 + random() % 3);
    return {
        {"noise, table refills", noise, 8192},
        {"gradient in odd pieces", gradient, 1000},
        {"one long run", runs, 8192},
        {"one byte", {42}, 1},
    };
}

// The encoder's own record, over its own input, into its own output: the
// stream of the reference encoder, pieces continuing one stream.
TEST(CodecRecords, LzwEncoderWithARecordOfItsOwn) {
    for (const CodecCase& c : Cases()) {
        StatusCode = StatusOk;
        const std::vector<uint8_t> module = Snapshot(Writer.LzwEncoder);
        auto e = std::make_unique<LzwEncoderRecord>();
        Sent.clear();
        ResetEncoder(*e, Collect);
        std::vector<std::vector<uint8_t>> pieces;
        uint32_t sent = 0;
        for (size_t at = 0; at < c.Input.size(); at += c.Piece) {
            size_t n = std::min<size_t>(c.Piece, c.Input.size() - at);
            const uint8_t* piece = c.Input.data() + at;
            pieces.emplace_back(piece, piece + n);
            sent += LzwCompress(*e, c.Input.data() + at, static_cast<uint16_t>(n), false);
        }
        sent += LzwCompress(*e, nullptr, 0, true);
        EXPECT_EQ(StatusOk, StatusCode) << c.Name;
        EXPECT_EQ(Sent.size(), sent) << c.Name;
        EXPECT_EQ(ReferenceLzwEncode(pieces, false), Sent) << c.Name;
        EXPECT_TRUE(Snapshot(Writer.LzwEncoder) == module) << c.Name;
    }
}

// The decoder's own record, fed that stream in spans, gives the input back.
TEST(CodecRecords, LzwDecoderWithARecordOfItsOwn) {
    for (const CodecCase& c : Cases()) {
        StatusCode = StatusOk;
        auto e = std::make_unique<LzwEncoderRecord>();
        Sent.clear();
        ResetEncoder(*e, Collect);
        LzwCompress(*e, c.Input.data(), static_cast<uint16_t>(std::min<size_t>(c.Input.size(), 0xFFFF)), true);
        const std::vector<uint8_t> stream = Sent;
        const std::vector<uint8_t> module = Snapshot(Reader.Lzw);
        auto d = std::make_unique<LzwDecoderRecord>();
        ResetLzwDecoder(*d);
        RawDecodeResult r = DecodeInPieces(*d, DecodeLzw, stream, c.Piece, c.Piece, c.Input.size() + 1);
        EXPECT_EQ(0, r.Status) << c.Name;
        EXPECT_TRUE(r.Ended) << c.Name;
        EXPECT_TRUE(r.Out == c.Input) << c.Name;
        EXPECT_TRUE(Snapshot(Reader.Lzw) == module) << c.Name;
    }
}

// PackBits with its own record, over spans cut every which way: the same
// bytes, and the module's record left alone.
TEST(CodecRecords, PackBitsDecoderWithARecordOfItsOwn) {
    std::vector<uint8_t> data;
    for (int i = 0; i < 3000; i++) data.push_back(static_cast<uint8_t>(i % 90 < 50 ? i / 90 : i * 37));
    const std::vector<uint8_t> encoded = PackBitsEncode(data);
    const std::vector<uint8_t> module = Snapshot(Reader.PackBits);
    const size_t pieces[][2] = {{1, 1}, {1, 3000}, {2, 7}, {3000, 1}, {129, 64}, {8192, 8192}};
    for (const auto& piece : pieces) {
        PackBitsDecoderRecord d{};
        ResetPackBitsDecoder(d);
        RawDecodeResult r = DecodeInPieces(d, DecodePackBits, encoded, piece[0], piece[1], data.size());
        EXPECT_EQ(0, r.Status);
        EXPECT_TRUE(r.Out == data) << "spans of " << piece[0] << " in, " << piece[1] << " out";
    }
    EXPECT_TRUE(Snapshot(Reader.PackBits) == module);
}

}  // namespace

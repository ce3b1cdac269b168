// Damaged zlib streams, one fault each, built by hand: every one gives
// status 7, in whole and in one-byte pieces, inside exact buffers (so the
// sanitizers catch a read or write past them), and stays failed after.
#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "deflate_stream_builder.h"
#include "read/deflate_decoder.h"
#include "zlib_streams.h"

namespace {

using Builder = DeflateStreamBuilder;

struct CorruptCase {
    const char* Fault;
    std::vector<uint8_t> Stream;
};

// A litLen code of 257 symbols that is complete: 255 of 8 bits, 2 of 9.
std::vector<uint8_t> PlainLitLen() {
    std::vector<uint8_t> l(257, 8);
    l[255] = l[256] = 9;
    return l;
}

std::vector<CorruptCase> Cases() {
    std::vector<CorruptCase> c;
    c.push_back({"compression method 7", Builder().Header(0x77).FixedBlock(true).EndOfBlock().Trailer(1).Bytes()});
    c.push_back({"window of 64 KiB (CINFO 8)", Builder().Header(0x88).FixedBlock(true).EndOfBlock().Trailer(1).Bytes()});
    c.push_back({"check bits wrong", Builder().RawByte(0x78).RawByte(0x9D).FixedBlock(true).EndOfBlock().Trailer(1).Bytes()});
    c.push_back({"preset dictionary", Builder().RawByte(0x78).RawByte(0xBB).RawByte(0).RawByte(0).RawByte(0).RawByte(1).Bytes()});
    c.push_back({"block type 3", Builder().Header().Bits(1, 1).Bits(3, 2).Bits(0, 13).Trailer(1).Bytes()});
    c.push_back({"stored lengths disagree",
                 Builder().Header().Bits(1, 3).AlignToByte().Bits(5, 16).Bits(0xFFFB, 16).Bits(0, 40).Trailer(1).Bytes()});
    c.push_back({"287 literal/length codes", Builder().Header().DynamicCounts(true, 287, 1).Bits(0, 32).Bytes()});
    c.push_back({"31 distance codes", Builder().Header().DynamicCounts(true, 257, 31).Bits(0, 32).Bytes()});
    {
        // Code-length code: four codes of one bit.
        Builder b;
        b.Header().Bits(1, 1).Bits(2, 2).Bits(0, 5).Bits(0, 5).Bits(0, 4);
        b.Bits(1, 3).Bits(1, 3).Bits(1, 3).Bits(1, 3).Bits(0, 32);
        c.push_back({"code-length code over-subscribed", b.Bytes()});
    }
    {
        Builder b;
        b.Header().Bits(1, 1).Bits(2, 2).Bits(0, 5).Bits(0, 5).Bits(0, 4);
        b.Bits(2, 3).Bits(2, 3).Bits(2, 3).Bits(0, 3).Bits(0, 32);
        c.push_back({"code-length code incomplete", b.Bytes()});
    }
    {
        Builder b;
        b.Header().DynamicCounts(true, 257, 1).LengthSymbol(16).Bits(0, 2).Bits(0, 32);
        c.push_back({"repeat with no length before it", b.Bytes()});
    }
    {
        Builder b;
        b.Header().DynamicCounts(true, 257, 1).LengthSymbol(18).Bits(127, 7).LengthSymbol(18).Bits(127, 7);
        b.LengthSymbol(18).Bits(127, 7).Bits(0, 32);
        c.push_back({"zeros past the last length", b.Bytes()});
    }
    {
        std::vector<uint8_t> l = PlainLitLen();
        l[0] = 7;
        c.push_back({"literal/length code over-subscribed", Builder().Header().DynamicBlock(true, l, {1}).Bits(0, 40).Bytes()});
    }
    {
        std::vector<uint8_t> l = PlainLitLen();
        l[0] = 9;
        c.push_back({"literal/length code incomplete", Builder().Header().DynamicBlock(true, l, {1}).Bits(0, 40).Bytes()});
    }
    {
        std::vector<uint8_t> l(257, 8);
        l[256] = 0;
        c.push_back({"no end-of-block code", Builder().Header().DynamicBlock(true, l, {1}).Bits(0, 40).Bytes()});
    }
    c.push_back({"distance code over-subscribed",
                 Builder().Header().DynamicBlock(true, PlainLitLen(), {1, 1, 1}).Bits(0, 40).Bytes()});
    c.push_back({"distance code incomplete, two codes",
                 Builder().Header().DynamicBlock(true, PlainLitLen(), {1, 2}).Bits(0, 40).Bytes()});
    c.push_back({"literal/length symbol 286",
                 Builder().Header().FixedBlock(true).Literal('a').LitLenSymbol(286).Bits(0, 40).Bytes()});
    c.push_back({"distance symbol 30",
                 Builder().Header().FixedBlock(true).Literal('a').LitLenSymbol(257).DistSymbol(30).Bits(0, 40).Bytes()});
    // An incomplete code's unused half, with the stream ending right after
    // the bit that chooses it: that one bit decides, as zlib's does.
    {
        std::vector<uint8_t> withLength(258, 8);  // complete: 254 of 8 bits, 4 of 9
        for (uint32_t s = 254; s < 258; s++) withLength[s] = 9;
        std::vector<uint8_t> onlyEnd(257, 0);
        onlyEnd[256] = 1;
        c.push_back({"unused half of a one-code literal/length code, stream cut after it",
                     Builder().Header().DynamicBlock(true, onlyEnd, {1}).Code(1, 1).Bytes()});
        c.push_back({"unused half of a one-code distance code, stream cut after it",
                     Builder().Header().DynamicBlock(true, withLength, {1}).Literal('a').LitLenSymbol(257).Code(1, 1).Bytes()});
        c.push_back({"distance from a code of none, stream cut after its first bit",
                     Builder().Header().DynamicBlock(true, withLength, {0}).Literal('a').LitLenSymbol(257).Code(0, 1).Bytes()});
    }
    c.push_back({"distance before any output", Builder().Header().FixedBlock(true).Match(3, 1).Bits(0, 40).Bytes()});
    c.push_back({"distance past the output so far",
                 Builder().Header().FixedBlock(true).Literal('a').Literal('b').Match(3, 3).Bits(0, 40).Bytes()});
    {
        std::vector<uint8_t> data(32767, 'z');
        Builder b;
        b.Header().StoredBlock(false, data).FixedBlock(true).Match(258, 32768).EndOfBlock().Trailer(Adler32Of(data));
        c.push_back({"distance 32768 after 32767 bytes", b.Bytes()});
    }
    {
        std::vector<uint8_t> data = {'c', 'h', 'e', 'c', 'k'};
        Builder b;
        b.Header().StoredBlock(true, data).Trailer(Adler32Of(data) ^ 0x100);
        c.push_back({"checksum wrong", b.Bytes()});
    }
    return c;
}

TEST(DeflateCorruptStreams, EveryFaultGivesStatus7) {
    for (const CorruptCase& c : Cases())
        for (size_t piece : {size_t{1}, SIZE_MAX}) {
            const InflateRun run = InflateInPieces(c.Stream, piece, 1000, 1 << 20);
            EXPECT_EQ(7, run.Status) << c.Fault << ", pieces of " << piece;
            EXPECT_EQ(0, run.Ended) << c.Fault;
        }
}

TEST(DeflateCorruptStreams, FailedStreamStaysFailed) {
    auto r = std::make_unique<InflateRecord>();
    ResetInflate(*r);
    const std::vector<uint8_t> bad = Cases()[0].Stream;
    std::vector<uint8_t> out(100);
    EXPECT_EQ(7, Inflate(*r, ByteSpan{bad.data(), bad.size()}, OutSpan{out.data(), out.size()}).Status);
    const std::vector<uint8_t> good = ZlibCompress(std::vector<uint8_t>(50, 'g'), {6, Z_DEFAULT_STRATEGY, 15, 0});
    const CodecStep again = Inflate(*r, ByteSpan{good.data(), good.size()}, OutSpan{out.data(), out.size()});
    EXPECT_EQ(7, again.Status);
    EXPECT_EQ(0u, again.Consumed);
    EXPECT_EQ(0u, again.Produced);
}

// Every byte of real streams set to 0, 0xFF and its complement, and every
// bit flipped in the first bytes: a status of 0 or 7, never a fault the
// sanitizers see, and zlib agrees on which streams are whole.
TEST(DeflateCorruptStreams, DamagedZlibStreamsFailCleanly) {
    std::vector<uint8_t> data(3000);
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint8_t>((i * i) >> 7 ^ (i % 13));
    for (int level : {1, 9}) {
        const std::vector<uint8_t> z = ZlibCompress(data, {level, Z_DEFAULT_STRATEGY, 15, 0});
        for (size_t at = 0; at < z.size(); at++)
            for (int change = 0; change < 3 + (at < 40 ? 8 : 0); change++) {
                std::vector<uint8_t> bad = z;
                bad[at] = change == 0 ? 0 : change == 1 ? 0xFF : change == 2 ? static_cast<uint8_t>(~z[at])
                                                                             : static_cast<uint8_t>(z[at] ^ (1 << (change - 3)));
                if (bad == z) continue;
                const InflateRun run = InflateInPieces(bad, SIZE_MAX, SIZE_MAX, data.size() * 2);
                ASSERT_TRUE(run.Status == 0 || run.Status == 7) << at;
                std::vector<uint8_t> theirs(data.size() * 2);
                uLongf size = theirs.size();
                const int zr = uncompress(theirs.data(), &size, bad.data(), bad.size());
                if (zr == Z_OK) {
                    theirs.resize(size);
                    EXPECT_EQ(1, run.Ended) << "level " << level << " byte " << at << " change " << change;
                    EXPECT_TRUE(run.Output == theirs) << "level " << level << " byte " << at;
                } else if (zr == Z_DATA_ERROR) {
                    EXPECT_EQ(7, run.Status) << "level " << level << " byte " << at << " change " << change;
                }
            }
    }
}

}  // namespace

// The inflater against zlib's own streams: every level, strategy and window
// size, fed and drained in pieces down to one byte, so that every field and
// every match may be cut at a call's edge and matches must reach through the
// window into earlier calls' output.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "deflate_stream_builder.h"
#include "read/deflate_decoder.h"
#include "zlib_streams.h"

namespace {

constexpr size_t Whole = SIZE_MAX;

struct Sample {
    const char* Name;
    std::vector<uint8_t> Bytes;
};

// Image-like rows: a ramp, noise, a smooth "photo" with noise, text, and
// the ramp differenced as Predictor 2 leaves it.
std::vector<Sample> Samples(size_t size) {
    std::mt19937 random(27);
    std::vector<uint8_t> ramp(size), noise(size), photo(size), text, diff(size);
    for (size_t i = 0; i < size; i++) {
        ramp[i] = static_cast<uint8_t>(i % 509);
        noise[i] = static_cast<uint8_t>(random());
        photo[i] = static_cast<uint8_t>(128 + 60 * std::sin(i * 0.01) + 30 * std::sin(i / 700.0) + random() % 9);
    }
    const std::string words[] = {"strip ", "tile ", "deflate ", "the ", "of ", "rows\n", "Predictor ", "2, "};
    while (text.size() < size) {
        const std::string& w = words[random() % 8];
        text.insert(text.end(), w.begin(), w.end());
    }
    text.resize(size);
    for (size_t i = 0; i < size; i++) diff[i] = static_cast<uint8_t>(photo[i] - (i % 300 ? photo[i - 1] : 0));
    return {{"ramp", ramp}, {"noise", noise}, {"photo", photo}, {"text", text}, {"differenced photo", diff}};
}

const int Strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};

void ExpectDecodes(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& z, size_t inPiece, size_t outPiece,
                   const std::string& what) {
    const InflateRun run = InflateInPieces(z, inPiece, outPiece, expected.size() + 1);
    ASSERT_EQ(0, run.Status) << what;
    ASSERT_EQ(1, run.Ended) << what;
    ASSERT_EQ(z.size(), run.Consumed) << what;
    ASSERT_TRUE(run.Output == expected) << what << ": " << run.Output.size() << " of " << expected.size() << " bytes";
}

TEST(DeflateDecoder, EveryLevelStrategyAndWindowOfZlib) {
    for (const Sample& s : Samples(70000))
        for (int level = 0; level <= 9; level++)
            for (int strategy : Strategies)
                for (int windowBits = 8; windowBits <= 15; windowBits++) {
                    const std::vector<uint8_t> z = ZlibCompress(s.Bytes, {level, strategy, windowBits, 0});
                    ExpectDecodes(s.Bytes, z, Whole, Whole,
                                  std::string(s.Name) + " level " + std::to_string(level) + " strategy " +
                                      std::to_string(strategy) + " window " + std::to_string(windowBits));
                }
}

// Input and output cut anywhere: 1 byte at a time, odd sizes, a row, all.
TEST(DeflateDecoder, AnyInputAndOutputPieces) {
    const size_t inPieces[] = {1, 7, 4096, Whole};
    const size_t outPieces[] = {1, 3, 1000, Whole};
    for (const Sample& s : Samples(40000))
        for (int level : {0, 1, 6, 9})
            for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_RLE}) {
                const std::vector<uint8_t> z = ZlibCompress(s.Bytes, {level, strategy, 15, level == 6 ? 5000u : 0u});
                for (size_t in : inPieces)
                    for (size_t out : outPieces)
                        ExpectDecodes(s.Bytes, z, in, out,
                                      std::string(s.Name) + " level " + std::to_string(level) + " strategy " +
                                          std::to_string(strategy) + " in " + std::to_string(in) + " out " +
                                          std::to_string(out));
            }
}

// Matches at the edges of what deflate can say, and blocks with nothing in
// them, built by hand.
struct BuiltCase {
    const char* Name;
    std::vector<uint8_t> Expected;
    std::vector<uint8_t> Stream;
};

// What a match adds to the output.
void Apply(std::vector<uint8_t>& e, uint32_t length, uint32_t dist) {
    for (uint32_t i = 0; i < length; i++) e.push_back(e[e.size() - dist]);
}

std::vector<BuiltCase> EdgeStreams() {
    std::vector<BuiltCase> cases;
    {
        std::vector<uint8_t> e = {'a'};
        Apply(e, 258, 1);
        DeflateStreamBuilder s;
        s.Header().FixedBlock(true).Literal('a').Match(258, 1).EndOfBlock().Trailer(Adler32Of(e));
        cases.push_back({"length 258 at distance 1", e, s.Bytes()});
    }
    {
        std::mt19937 random(3);
        std::vector<uint8_t> e(32768);
        for (uint8_t& b : e) b = static_cast<uint8_t>(random());
        DeflateStreamBuilder s;
        s.Header().StoredBlock(false, std::vector<uint8_t>(e.begin(), e.begin() + 30000));
        s.StoredBlock(false, std::vector<uint8_t>(e.begin() + 30000, e.end())).FixedBlock(true);
        s.Match(3, 32768).Match(258, 32768).Match(3, 32768 - 258).Match(258, 9).Match(200, 5).EndOfBlock();
        Apply(e, 3, 32768);
        Apply(e, 258, 32768);
        Apply(e, 3, 32768 - 258);
        Apply(e, 258, 9);
        Apply(e, 200, 5);
        s.Trailer(Adler32Of(e));
        cases.push_back({"lengths 3 and 258 at distance 32768, short distances", e, s.Bytes()});
    }
    {
        // Each short distance copies with its own period (the least multiple
        // of the distance of at least 8); the literals after the matches
        // keep them inside the fast loop's room.
        std::vector<uint8_t> e;
        DeflateStreamBuilder s;
        s.Header().FixedBlock(true);
        for (uint32_t i = 0; i < 16; i++) {
            e.push_back(static_cast<uint8_t>(17 * i + 1));
            s.Literal(e.back());
        }
        for (uint32_t dist = 1; dist <= 16; dist++)
            for (uint32_t length : {3u, 8u, 9u, 17u, 258u}) {
                s.Match(length, dist);
                Apply(e, length, dist);
                e.push_back(static_cast<uint8_t>(dist + length));
                s.Literal(e.back());
            }
        for (uint32_t i = 0; i < 300; i++) {
            e.push_back(static_cast<uint8_t>(i));
            s.Literal(e.back());
        }
        s.EndOfBlock().Trailer(Adler32Of(e));
        cases.push_back({"every distance up to 16 at lengths 3 to 258", e, s.Bytes()});
    }
    {
        std::vector<uint8_t> e = {'x', 'y'};
        Apply(e, 7, 2);
        std::vector<uint8_t> litLen(257, 8);
        litLen[255] = litLen[256] = 9;
        DeflateStreamBuilder s;
        s.Header().StoredBlock(false, {}).FixedBlock(false).EndOfBlock();
        s.DynamicBlock(false, litLen, {1}).EndOfBlock();
        s.FixedBlock(false).Literal('x').Literal('y').Match(7, 2).EndOfBlock();
        s.StoredBlock(true, {}).Trailer(Adler32Of(e));
        cases.push_back({"empty stored, fixed and dynamic blocks", e, s.Bytes()});
    }
    {
        std::vector<uint8_t> e(65535);
        for (size_t i = 0; i < e.size(); i++) e[i] = static_cast<uint8_t>(i * 7);
        DeflateStreamBuilder s;
        s.Header().StoredBlock(false, e);
        Apply(e, 3, 4);
        s.FixedBlock(true).Match(3, 4).EndOfBlock().Trailer(Adler32Of(e));
        cases.push_back({"stored block of 65535 bytes", e, s.Bytes()});
    }
    {
        // A single distance code of one bit (allowed), and codes of 15 bits
        // (sub-tables): 1 + 2 + 3 + (4 to 14) + 15 + 15 fill the code space.
        std::vector<uint8_t> litLen(258, 0);
        litLen['a'] = 1;
        litLen['b'] = 2;
        litLen[257] = 3;
        for (int i = 0; i <= 10; i++) litLen[i] = static_cast<uint8_t>(i + 4);
        litLen[11] = 15;
        litLen[256] = 15;
        std::vector<uint8_t> e = {'a', 'b', 0, 10, 11};
        Apply(e, 3, 2);
        e.push_back('b');
        DeflateStreamBuilder s;
        s.Header().DynamicBlock(true, litLen, {0, 1}).Literal('a').Literal('b').Literal(0).Literal(10).Literal(11);
        s.Match(3, 2).Literal('b').EndOfBlock().Trailer(Adler32Of(e));
        cases.push_back({"one distance code, codes of 15 bits", e, s.Bytes()});
    }
    {
        // Literals only, with no distance code at all.
        std::vector<uint8_t> litLen(257, 0);
        litLen['q'] = 1;
        litLen[256] = 1;
        std::vector<uint8_t> e(100, 'q');
        DeflateStreamBuilder s;
        s.Header(0x08).DynamicBlock(true, litLen, {0});
        for (int i = 0; i < 100; i++) s.Literal('q');
        s.EndOfBlock().Trailer(Adler32Of(e));
        cases.push_back({"no distance codes, a 256-byte window", e, s.Bytes()});
    }
    return cases;
}

TEST(DeflateDecoder, HandBuiltEdgesInEveryPiecing) {
    for (const BuiltCase& c : EdgeStreams())
        for (size_t in : {size_t{1}, size_t{7}, Whole})
            for (size_t out : {size_t{1}, size_t{3}, size_t{300}, Whole})
                ExpectDecodes(c.Expected, c.Stream, in, out,
                              std::string(c.Name) + " in " + std::to_string(in) + " out " + std::to_string(out));
}

// A stream cut short is not an error of the decoder's: it takes every byte,
// gives what they hold, and waits for more.
TEST(DeflateDecoder, TruncatedStreamTakesEveryByteAndWaits) {
    const Sample s = Samples(3000)[2];
    for (int level : {0, 1, 9}) {
        const std::vector<uint8_t> z = ZlibCompress(s.Bytes, {level, Z_DEFAULT_STRATEGY, 15, 1000});
        for (size_t cut = 0; cut < z.size(); cut++) {
            const std::vector<uint8_t> part(z.begin(), z.begin() + static_cast<ptrdiff_t>(cut));
            for (size_t in : {size_t{1}, Whole}) {
                const InflateRun run = InflateInPieces(part, in, Whole, s.Bytes.size());
                ASSERT_EQ(0, run.Status) << "level " << level << " cut " << cut;
                ASSERT_EQ(0, run.Ended) << "level " << level << " cut " << cut;
                ASSERT_EQ(cut, run.Consumed) << "level " << level << " cut " << cut;
                ASSERT_TRUE(std::equal(run.Output.begin(), run.Output.end(), s.Bytes.begin())) << "cut " << cut;
            }
        }
    }
}

// What follows the checksum belongs to someone else.
TEST(DeflateDecoder, BytesAfterTheStreamAreNotConsumed) {
    const Sample s = Samples(20000)[3];
    for (int level : {0, 1, 6}) {
        std::vector<uint8_t> z = ZlibCompress(s.Bytes, {level, Z_DEFAULT_STRATEGY, 15, 0});
        const size_t size = z.size();
        z.insert(z.end(), {0x78, 0x9C, 0xFF, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                           21, 22, 23, 24, 25, 26, 27, 28, 29, 30});
        for (size_t in : {size_t{1}, size_t{5}, Whole}) {
            const InflateRun run = InflateInPieces(z, in, Whole, s.Bytes.size() + 100);
            EXPECT_EQ(1, run.Ended) << level;
            EXPECT_EQ(size, run.Consumed) << "level " << level << " in " << in;
            EXPECT_TRUE(run.Output == s.Bytes);
        }
    }
}

// The last block's end and the checksum are read with no output room left,
// so that a caller that asked for exactly the data can still finish.
TEST(DeflateDecoder, EndsWithNoOutputRoomLeft) {
    const Sample s = Samples(5000)[2];
    const std::vector<uint8_t> z = ZlibCompress(s.Bytes, {6, Z_DEFAULT_STRATEGY, 15, 0});
    const InflateRun run = InflateInPieces(z, Whole, 1000, s.Bytes.size());
    EXPECT_EQ(1, run.Ended);
    EXPECT_EQ(z.size(), run.Consumed);
    EXPECT_TRUE(run.Output == s.Bytes);
}

// A copy of the record taken between calls resumes from there: the note a
// band read keeps.
TEST(DeflateDecoder, CopiedRecordResumesWhereItWasTaken) {
    const Sample s = Samples(100000)[4];
    const std::vector<uint8_t> z = ZlibCompress(s.Bytes, {6, Z_DEFAULT_STRATEGY, 15, 0});
    auto r = std::make_unique<InflateRecord>();
    auto note = std::make_unique<InflateRecord>();
    ResetInflate(*r);
    std::vector<uint8_t> out(s.Bytes.size());
    size_t inAt = 0, outAt = 0, noteIn = 0, noteOut = 0;
    for (size_t row = 0; outAt < out.size(); row++) {
        if (row == 61) {
            std::memcpy(note.get(), r.get(), sizeof(InflateRecord));
            noteIn = inAt;
            noteOut = outAt;
        }
        const size_t n = std::min<size_t>(700, out.size() - outAt);
        const CodecStep step = Inflate(*r, ByteSpan{z.data() + inAt, std::min<size_t>(333, z.size() - inAt)},
                                       OutSpan{out.data() + outAt, n});
        ASSERT_EQ(0, step.Status);
        inAt += step.Consumed;
        outAt += step.Produced;
    }
    std::vector<uint8_t> again(out.size() - noteOut);
    const CodecStep step =
        Inflate(*note, ByteSpan{z.data() + noteIn, z.size() - noteIn}, OutSpan{again.data(), again.size()});
    EXPECT_EQ(0, step.Status);
    EXPECT_EQ(1, step.Ended);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), s.Bytes.begin() + static_cast<ptrdiff_t>(noteOut)));
}

// One record decodes stream after stream: nothing of the one before leaks.
TEST(DeflateDecoder, ResetStartsAFreshStream) {
    auto r = std::make_unique<InflateRecord>();
    const std::vector<Sample> samples = Samples(9000);
    for (int round = 0; round < 2; round++)
        for (const Sample& s : samples) {
            const std::vector<uint8_t> z = ZlibCompress(s.Bytes, {round ? 1 : 9, Z_DEFAULT_STRATEGY, 15, 0});
            ResetInflate(*r);
            std::vector<uint8_t> out(s.Bytes.size());
            const CodecStep step = Inflate(*r, ByteSpan{z.data(), z.size()}, OutSpan{out.data(), out.size()});
            EXPECT_EQ(1, step.Ended) << s.Name;
            EXPECT_TRUE(out == s.Bytes) << s.Name;
        }
}

}  // namespace

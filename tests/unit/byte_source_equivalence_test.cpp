// The byte interfaces of the three bit sources (used for whole rows) must
// give exactly the bytes and status of taking 8 bits at a time, on valid
// and on random data, strip after strip and across refills.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/module_state.h"
#include "lzw_stream_builder.h"
#include "packbits_encoder.h"
#include "platform/file.h"
#include "read/reader_state.h"
#include "temp_dir.h"
#include "tiff/tiff_codes.h"

namespace {

struct Source {
    const char* Name;
    uint16_t Compression;
};

// Each through its row of the decoder table, as row delivery takes it.
const Source kSources[] = {
    {"raw", CompressionNone},
    {"packbits", CompressionPackBits},
    {"lzw", CompressionLzw},
};

struct Outcome {
    std::vector<uint8_t> Bytes;
    std::vector<uint8_t> Statuses;  // where each strip stopped: 0 when it gave its share
};

// Opens path as the input with the given strips, one row each, and reads
// each strip in turn for up to `share` bytes in requests of the given size,
// through the byte or the bit interface, until its share or a status.
Outcome Drain(const std::string& path, const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& counts,
              const Source& source, bool bytes, const std::vector<uint32_t>& shares, uint32_t request,
              uint32_t staleSeed) {
    Outcome out;
    StatusCode = StatusOk;
    EXPECT_TRUE(FileOpenRead(path.c_str(), &Reader.InputFile));
    std::vector<uint64_t> o(offsets.begin(), offsets.end()), c(counts.begin(), counts.end());
    ImageDescription& d = Reader.Description;
    d.StripCount = static_cast<uint16_t>(o.size());
    d.StripOffsets = o.data();
    d.StripByteCounts = c.data();
    d.RowsPerStrip = 1;
    d.ImageLength = static_cast<uint32_t>(o.size());
    const DecoderRow* decoder = FindDecoder(source.Compression);
    Reader.Decoder = decoder;
    ResetStripInput();
    // Entries that earlier tables left behind must never matter: runs with
    // other leftovers (random ones may hold cycles) give the same.
    std::mt19937 stale(staleSeed);
    for (uint32_t code = LzwFirstCode; code < 4096; code++) {
        uint32_t prefix = staleSeed == 0 ? 0 : stale() % 4096;
        AddLzwEntry(Reader.Lzw, code, prefix, static_cast<uint8_t>(staleSeed == 0 ? 0 : stale()));
    }
    std::vector<uint8_t> chunk(request);
    for (uint32_t share : shares) {
        StatusCode = StatusOk;
        BeginFileRow();
        uint32_t taken = 0;
        while (taken < share && StatusCode == StatusOk) {
            uint32_t n = std::min<uint32_t>(request, share - taken);
            bool ok = true;
            if (bytes) {
                ok = decoder->Bytes(chunk.data(), n);
            } else {
                for (uint32_t i = 0; i < n && StatusCode == StatusOk; i++) chunk[i] = static_cast<uint8_t>(decoder->Bits(8));
            }
            if (!ok || StatusCode != StatusOk) break;
            out.Bytes.insert(out.Bytes.end(), chunk.begin(), chunk.begin() + n);
            taken += n;
        }
        out.Statuses.push_back(StatusCode);
    }
    FileClose(Reader.InputFile);
    d.StripOffsets = nullptr;
    d.StripByteCounts = nullptr;
    d.StripCount = 0;
    StatusCode = StatusOk;
    return out;
}

TEST(ByteSourceEquivalence, BytesEqualEightBitReadsOnRandomStrips) {
    std::mt19937 rng(42);
    for (int round = 0; round < 60; round++) {
        std::vector<uint8_t> file(20000);
        // Mostly random, sometimes runs of one byte (long PackBits runs, LZW strings).
        for (size_t i = 0; i < file.size(); i++) file[i] = static_cast<uint8_t>(round % 3 == 0 ? (i / 97) : rng());
        std::string path = TempPath("equivalence.bin");
        WriteWholeFile(path, file);
        std::vector<uint32_t> offsets, counts;
        uint32_t at = 0;
        for (int s = 0; s < 5; s++) {
            uint32_t len = rng() % 5000;
            offsets.push_back(at);
            counts.push_back(len);
            at += len;
        }
        uint32_t request = 1 + rng() % 4000;
        for (const Source& source : kSources) {
            uint32_t staleSeed = round % 2 == 0 ? 0 : static_cast<uint32_t>(round);
            const std::vector<uint32_t> shares(5, 6000);
            Outcome bits = Drain(path, offsets, counts, source, false, shares, request, staleSeed);
            Outcome bytes = Drain(path, offsets, counts, source, true, shares, request, staleSeed);
            EXPECT_EQ(bits.Statuses, bytes.Statuses) << source.Name << " round " << round;
            EXPECT_EQ(bits.Bytes, bytes.Bytes) << source.Name << " round " << round;
        }
    }
}

// Valid streams exercise what random data seldom reaches: long strings
// written chunk by chunk, codes equal to NextCode, strings and runs that pass
// the end of a request, and the widths growing and the table clearing.
TEST(ByteSourceEquivalence, ValidStreamsDecodeToTheirDataAtAnyRequestSize) {
    std::mt19937 rng(7);
    for (int round = 0; round < 24; round++) {
        std::vector<uint8_t> data(40000);
        for (size_t i = 0; i < data.size(); i++) {
            switch (round % 4) {
                case 0: data[i] = static_cast<uint8_t>(i / 900); break;                 // long runs
                case 1: data[i] = static_cast<uint8_t>((i % 300) / 3 + rng() % 3); break;  // gradient, noise
                case 2: data[i] = static_cast<uint8_t>(rng() % 16); break;              // few symbols
                default: data[i] = static_cast<uint8_t>(rng()); break;                  // noise
            }
        }
        // Two strips, each its own stream.
        const size_t half = 1 + rng() % (data.size() - 1);
        const std::vector<uint8_t> first(data.begin(), data.begin() + static_cast<ptrdiff_t>(half));
        const std::vector<uint8_t> second(data.begin() + static_cast<ptrdiff_t>(half), data.end());
        for (bool lzw : {true, false}) {
            std::vector<uint8_t> a = lzw ? LzwEncode(first) : PackBitsEncode(first);
            std::vector<uint8_t> b = lzw ? LzwEncode(second) : PackBitsEncode(second);
            std::vector<uint8_t> file = a;
            file.insert(file.end(), b.begin(), b.end());
            std::string path = TempPath("valid-stream.bin");
            WriteWholeFile(path, file);
            const std::vector<uint32_t> offsets = {0, static_cast<uint32_t>(a.size())};
            const std::vector<uint32_t> counts = {static_cast<uint32_t>(a.size()), static_cast<uint32_t>(b.size())};
            const Source& source = lzw ? kSources[2] : kSources[1];
            const std::vector<uint32_t> shares = {static_cast<uint32_t>(first.size()), static_cast<uint32_t>(second.size())};
            const uint32_t request = 1 + rng() % 5000;
            Outcome bytes = Drain(path, offsets, counts, source, true, shares, request, static_cast<uint32_t>(round));
            EXPECT_EQ((std::vector<uint8_t>{0, 0}), bytes.Statuses) << source.Name << " round " << round;
            EXPECT_EQ(data, bytes.Bytes) << source.Name << " round " << round << " request " << request;
            Outcome bits = Drain(path, offsets, counts, source, false, shares, request, static_cast<uint32_t>(round));
            EXPECT_EQ(data, bits.Bytes) << source.Name << " round " << round;
        }
    }
}

// Damage inside a valid stream reaches what random bytes seldom do: a bad
// code, a Clear or an End after the table has grown to 10, 11 or 12 bits,
// anywhere among the codes that the byte interface takes in groups.
TEST(ByteSourceEquivalence, DamagedValidLzwStreamsStopWhereBitReadsStop) {
    std::mt19937 rng(19);
    for (int round = 0; round < 48; round++) {
        std::vector<uint8_t> data(30000);
        for (size_t i = 0; i < data.size(); i++) {
            data[i] = static_cast<uint8_t>(round % 2 == 0 ? (i % 500) / 5 + rng() % 2 : rng() % 24);
        }
        std::vector<uint8_t> file = LzwEncode(data);
        // One to three bytes changed, past the first few codes.
        for (int k = 0; k <= round % 3; k++) {
            file[16 + rng() % (file.size() - 16)] ^= static_cast<uint8_t>(1 + rng() % 255);
        }
        std::string path = TempPath("damaged-stream.bin");
        WriteWholeFile(path, file);
        const std::vector<uint32_t> offsets = {0};
        const std::vector<uint32_t> counts = {static_cast<uint32_t>(file.size())};
        const std::vector<uint32_t> shares = {static_cast<uint32_t>(data.size())};
        const uint32_t request = 1 + rng() % 5000;
        Outcome bits = Drain(path, offsets, counts, kSources[2], false, shares, request, 0);
        Outcome bytes = Drain(path, offsets, counts, kSources[2], true, shares, request, 0);
        EXPECT_EQ(bits.Statuses, bytes.Statuses) << "round " << round;
        EXPECT_EQ(bits.Bytes, bytes.Bytes) << "round " << round << " request " << request;
    }
}

// Codes the byte interface hands back to the code-by-code path, placed
// after the table has grown to any width and read in requests large and
// small: what is delivered, and where the strip stops, match bit reads.
TEST(ByteSourceEquivalence, OddCodesAmongTableCodesMatchBitReads) {
    enum Odd { Clear, End, PastTheTable, NextCode };
    const struct {
        const char* Name;
        Odd Kind;
    } odds[] = {{"Clear", Clear}, {"End", End}, {"past the table", PastTheTable}, {"NextCode", NextCode}};
    std::mt19937 rng(5);
    // Valid codes: characters and entries of the table so far.
    auto valid = [&rng](LzwStreamBuilder& s, uint32_t n) {
        s.Code(rng() % 256);
        for (uint32_t i = 1; i < n; i++) {
            const uint32_t entries = s.NextCode() - LzwFirstCode;
            s.Code(entries > 0 && rng() % 2 == 0 ? LzwFirstCode + rng() % entries : rng() % 256);
        }
    };
    for (const auto& odd : odds) {
        for (int round = 0; round < 16; round++) {
            LzwStreamBuilder s;
            s.Code(LzwClearCode);
            valid(s, 20 + rng() % 3700);  // the odd code comes at 9 to 12 bits
            switch (odd.Kind) {
                case Clear: s.Code(LzwClearCode); break;
                case End: s.Code(LzwEndCode); break;
                case PastTheTable:
                    s.Code(s.NextCode() + 1 + (round % 2 == 0 ? 0 : rng() % (4096 - s.NextCode() - 1)));
                    break;
                case NextCode: s.Code(s.NextCode()); break;
            }
            valid(s, 1 + rng() % 3000);  // after End, bytes of the strip that no read may take
            s.Code(LzwEndCode);
            const std::vector<uint8_t> file = s.Bytes();
            std::string path = TempPath("odd-code.bin");
            WriteWholeFile(path, file);
            const std::vector<uint32_t> offsets = {0};
            const std::vector<uint32_t> counts = {static_cast<uint32_t>(file.size())};
            const std::vector<uint32_t> shares = {1u << 24};  // until the stream fails or ends
            const uint32_t request = round % 4 < 2 ? 1 + rng() % 64 : 4096 + rng() % 20000;
            Outcome bits = Drain(path, offsets, counts, kSources[2], false, shares, request, 0);
            Outcome bytes = Drain(path, offsets, counts, kSources[2], true, shares, request, 0);
            EXPECT_EQ(bits.Statuses, bytes.Statuses) << odd.Name << " round " << round;
            EXPECT_EQ(bits.Bytes, bytes.Bytes) << odd.Name << " round " << round << " request " << request;
        }
    }
}

}  // namespace

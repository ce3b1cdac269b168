// The byte interfaces of the three bit sources (used for whole rows) must
// give exactly the bytes and status of taking 8 bits at a time, on valid
// and on random data, across strip boundaries and refills.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "api/module_state.h"
#include "lzw_stream_builder.h"
#include "packbits_encoder.h"
#include "platform/file.h"
#include "read/reader_state.h"
#include "temp_dir.h"

namespace {

struct Source {
    const char* Name;
    uint32_t (*Bits)(uint32_t);
    bool (*Bytes)(uint8_t*, uint32_t);
};

const Source kSources[] = {
    {"raw", ReadBits, TakeRawBytes},
    {"packbits", ReadPackBitsBits, TakePackBitsBytes},
    {"lzw", ReadLzwBits, TakeLzwBytes},
};

struct Outcome {
    std::vector<uint8_t> Bytes;
    uint8_t Status;
};

// Opens path as the input with the given strips and reads `total` bytes in
// requests of the given sizes, through the byte or the bit interface.
Outcome Drain(const std::string& path, const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& counts,
              const Source& source, bool bytes, uint32_t total, uint32_t request, uint32_t staleSeed) {
    Outcome out;
    StatusCode = StatusOk;
    EXPECT_TRUE(FileOpenRead(path.c_str(), &Reader.InputFile));
    std::vector<uint32_t> o = offsets, c = counts;
    Reader.Description.StripCount = static_cast<uint16_t>(o.size());
    Reader.Description.StripOffsets = o.data();
    Reader.Description.StripByteCounts = c.data();
    ResetStripInput();
    // Stale entries of earlier tables are part of the decoder's state: both
    // runs start from the same ones (random ones may hold cycles).
    std::mt19937 stale(staleSeed);
    for (uint32_t code = LzwFirstCode; code < 4096; code++) {
        uint32_t prefix = staleSeed == 0 ? 0 : stale() % 4096;
        AddLzwEntry(Reader.Lzw, code, prefix, static_cast<uint8_t>(staleSeed == 0 ? 0 : stale()));
    }
    std::vector<uint8_t> chunk(request);
    while (out.Bytes.size() < total && StatusCode == StatusOk) {
        uint32_t n = std::min<uint32_t>(request, total - static_cast<uint32_t>(out.Bytes.size()));
        bool ok = true;
        if (bytes) {
            ok = source.Bytes(chunk.data(), n);
        } else {
            for (uint32_t i = 0; i < n && StatusCode == StatusOk; i++) chunk[i] = static_cast<uint8_t>(source.Bits(8));
        }
        if (!ok || StatusCode != StatusOk) break;
        out.Bytes.insert(out.Bytes.end(), chunk.begin(), chunk.begin() + n);
    }
    out.Status = StatusCode;
    FileClose(Reader.InputFile);
    Reader.Description.StripOffsets = nullptr;
    Reader.Description.StripByteCounts = nullptr;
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
            Outcome bits = Drain(path, offsets, counts, source, false, 30000, request, staleSeed);
            Outcome bytes = Drain(path, offsets, counts, source, true, 30000, request, staleSeed);
            EXPECT_EQ(bits.Status, bytes.Status) << source.Name << " round " << round;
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
            const uint32_t total = static_cast<uint32_t>(data.size());
            const uint32_t request = 1 + rng() % 5000;
            Outcome bytes = Drain(path, offsets, counts, source, true, total, request, static_cast<uint32_t>(round));
            EXPECT_EQ(StatusOk, bytes.Status) << source.Name << " round " << round;
            EXPECT_EQ(data, bytes.Bytes) << source.Name << " round " << round << " request " << request;
            Outcome bits = Drain(path, offsets, counts, source, false, total, request, static_cast<uint32_t>(round));
            EXPECT_EQ(data, bits.Bytes) << source.Name << " round " << round;
        }
    }
}

}  // namespace

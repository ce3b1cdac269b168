// Seeds of the inflater's targets: zlib streams of image-like and text-like
// data with every block type (stored, fixed, dynamic), small windows and
// flush points, each behind a piece-size byte that cuts input and output
// finely, coarsely and not at all.
#include <zlib.h>

#include <string>

#include "seed_corpus.h"

namespace {

struct StreamPlan {
    const char* Name;
    int Level;
    int Strategy;
    int WindowBits;
    size_t FlushEvery;  // 0: one deflate call; else a sync flush (an empty stored block) after so many bytes
};

const StreamPlan Plans[] = {
    {"stored", 0, Z_DEFAULT_STRATEGY, 15, 0},     {"fixed", 6, Z_FIXED, 15, 0},
    {"dynamic", 9, Z_DEFAULT_STRATEGY, 15, 0},    {"huffman-only", 6, Z_HUFFMAN_ONLY, 15, 0},
    {"rle", 6, Z_RLE, 15, 0},                     {"window-256", 6, Z_DEFAULT_STRATEGY, 8, 0},
    {"flushed", 1, Z_DEFAULT_STRATEGY, 15, 700},
};

// Options byte: input piece (bits 0-2), output piece (bits 3-5); see the case.
const uint8_t Pieces[] = {0x3F, 0x00, 0x0A, 0x22};

std::vector<uint8_t> SampleData() {
    std::vector<uint8_t> v(3000);
    for (size_t i = 0; i < v.size(); i++) v[i] = static_cast<uint8_t>(i < 1200 ? (i % 97) / 3 : (i * 7919) >> 5);
    const char* text = "strip of rows, strip of rows, and a row again ";
    for (size_t i = 0; text[i] != 0; i++) v[2000 + i] = static_cast<uint8_t>(text[i]);
    return v;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, const StreamPlan& p) {
    z_stream z{};
    deflateInit2(&z, p.Level, Z_DEFLATED, p.WindowBits, 8, p.Strategy);
    std::vector<uint8_t> out(deflateBound(&z, data.size()) + 64 * (data.size() / 64 + 1));
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const size_t step = p.FlushEvery ? p.FlushEvery : data.size();
    for (size_t at = 0; at < data.size(); at += step) {
        const size_t n = std::min(step, data.size() - at);
        z.next_in = const_cast<Bytef*>(data.data() + at);
        z.avail_in = static_cast<uInt>(n);
        deflate(&z, at + n < data.size() ? Z_SYNC_FLUSH : Z_FINISH);
    }
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

std::vector<NamedBytes> InflateSeeds() {
    std::vector<NamedBytes> seeds;
    const std::vector<uint8_t> data = SampleData();
    for (const StreamPlan& p : Plans) {
        const std::vector<uint8_t> stream = Compress(data, p);
        for (uint8_t option : Pieces) {
            NamedBytes seed{std::string(p.Name) + "-" + std::to_string(option), {option}};
            seed.Bytes.insert(seed.Bytes.end(), stream.begin(), stream.end());
            seeds.push_back(seed);
        }
    }
    return seeds;
}

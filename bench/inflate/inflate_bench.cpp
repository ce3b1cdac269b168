// The inflater's own pace beside zlib's inflate on the same streams: image-
// like data (ramps, noise, a smooth photo-like picture, text), as it stands
// and differenced as Predictor 2 leaves it, compressed by zlib at levels 1,
// 6 and 9, as one stream and as strips of 8 KiB (a stream each). Both
// decoders' output is checked against the data before anything is timed.
//
// MB/s = 10^6 decompressed bytes per second, median of the runs.
//   vortiff_inflate_bench [--runs N] [--size BYTES]
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "read/deflate_decoder.h"

namespace {

constexpr size_t Width = 2048;  // bytes per row of the synthetic images
constexpr size_t StripBytes = 8192;

struct Streams {
    std::vector<std::vector<uint8_t>> Parts;  // zlib streams, each of PartSize bytes of data (the last may be short)
    size_t PartSize;
};

std::vector<uint8_t> Ramp(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++) v[i] = static_cast<uint8_t>((i % Width) / 8 + (i / Width) / 16);
    return v;
}

std::vector<uint8_t> Noise(size_t n) {
    std::mt19937 random(1);
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) b = static_cast<uint8_t>(random());
    return v;
}

// Smooth shapes with a little sensor noise, as a photograph's rows are.
std::vector<uint8_t> Photo(size_t n) {
    std::mt19937 random(2);
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++) {
        const double x = static_cast<double>(i % Width), y = static_cast<double>(i / Width);
        const double s = 110 + 50 * std::sin(x / 97.0) * std::cos(y / 61.0) + 40 * std::sin((x + y) / 300.0);
        v[i] = static_cast<uint8_t>(s + random() % 7);
    }
    return v;
}

std::vector<uint8_t> Text(size_t n) {
    std::mt19937 random(3);
    const char* words[] = {"image ", "strip ", "the ", "compression ", "of ", "a ", "row\n", "deflate ",
                           "window ", "and ", "tile ", "Predictor ", "sample ", "byte ", "order, ", "reads "};
    std::vector<uint8_t> v;
    while (v.size() < n) {
        const char* w = words[random() % 16];
        v.insert(v.end(), w, w + std::strlen(w));
    }
    v.resize(n);
    return v;
}

// Horizontal differencing of 8-bit samples within each row.
std::vector<uint8_t> Differenced(const std::vector<uint8_t>& v) {
    std::vector<uint8_t> d(v.size());
    for (size_t i = 0; i < v.size(); i++) d[i] = static_cast<uint8_t>(v[i] - (i % Width ? v[i - 1] : 0));
    return d;
}

Streams Compress(const std::vector<uint8_t>& data, int level, size_t partSize) {
    Streams s{{}, partSize};
    for (size_t at = 0; at < data.size(); at += partSize) {
        const size_t n = std::min(partSize, data.size() - at);
        uLongf size = compressBound(n);
        std::vector<uint8_t> z(size);
        compress2(z.data(), &size, data.data() + at, n, level);
        z.resize(size);
        s.Parts.push_back(z);
    }
    return s;
}

bool DecodeOurs(InflateRecord& r, const Streams& s, uint8_t* out, size_t size) {
    size_t at = 0;
    for (const std::vector<uint8_t>& z : s.Parts) {
        const size_t n = std::min(s.PartSize, size - at);
        ResetInflate(r);
        const CodecStep step = Inflate(r, ByteSpan{z.data(), z.size()}, OutSpan{out + at, n});
        if (step.Status != 0 || !step.Ended || step.Produced != n) return false;
        at += n;
    }
    return true;
}

bool DecodeZlib(z_stream& zs, const Streams& s, uint8_t* out, size_t size) {
    size_t at = 0;
    for (const std::vector<uint8_t>& z : s.Parts) {
        const size_t n = std::min(s.PartSize, size - at);
        inflateReset(&zs);
        zs.next_in = const_cast<Bytef*>(z.data());
        zs.avail_in = static_cast<uInt>(z.size());
        zs.next_out = out + at;
        zs.avail_out = static_cast<uInt>(n);
        if (inflate(&zs, Z_FINISH) != Z_STREAM_END) return false;
        at += n;
    }
    return true;
}

template <typename Decode>
double MedianSeconds(int runs, Decode decode) {
    std::vector<double> t;
    for (int i = 0; i < runs; i++) {
        const auto start = std::chrono::steady_clock::now();
        if (!decode()) return -1;
        t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 15;
    size_t size = 4u << 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--size")) size = std::strtoul(argv[i + 1], nullptr, 10);
    }
    size -= size % Width;
    struct Data {
        const char* Name;
        std::vector<uint8_t> Bytes;
    };
    std::vector<Data> data = {{"ramp", Ramp(size)}, {"noise", Noise(size)}, {"photo", Photo(size)}, {"text", Text(size)}};
    data.push_back({"ramp, differenced", Differenced(data[0].Bytes)});
    data.push_back({"photo, differenced", Differenced(data[2].Bytes)});

    std::printf("Inflate pace, MB/s of decompressed bytes (10^6 bytes/s), median of %d runs; %zu bytes per image\n", runs,
                size);
    std::printf("Build: %u-bit, zlib %s\n\n", static_cast<unsigned>(sizeof(void*) * 8), zlibVersion());
    std::printf("| data | level | streams | ratio of size | Vortiff MB/s | zlib MB/s | Vortiff/zlib |\n");
    std::printf("|---|---:|---|---:|---:|---:|---:|\n");
    auto record = std::make_unique<InflateRecord>();
    z_stream zs{};
    inflateInit(&zs);
    std::vector<uint8_t> out(size);
    std::vector<double> ratios;
    int failures = 0;
    for (const Data& d : data)
        for (int level : {1, 6, 9})
            for (size_t part : {size, StripBytes}) {
                const Streams s = Compress(d.Bytes, level, part);
                size_t packed = 0;
                for (const auto& z : s.Parts) packed += z.size();
                std::fill(out.begin(), out.end(), 0);
                const bool oursRight = DecodeOurs(*record, s, out.data(), size) && out == d.Bytes;
                std::fill(out.begin(), out.end(), 0);
                const bool zlibRight = DecodeZlib(zs, s, out.data(), size) && out == d.Bytes;
                if (!oursRight || !zlibRight) {
                    std::printf("| %s | %d | %s | CHECK FAILED (ours %d, zlib %d) |\n", d.Name, level,
                                part == size ? "one" : "8 KiB strips", oursRight, zlibRight);
                    failures++;
                    continue;
                }
                const double ours = MedianSeconds(runs, [&] { return DecodeOurs(*record, s, out.data(), size); });
                const double theirs = MedianSeconds(runs, [&] { return DecodeZlib(zs, s, out.data(), size); });
                const double mbOurs = size / ours / 1e6, mbZlib = size / theirs / 1e6;
                ratios.push_back(mbOurs / mbZlib);
                std::printf("| %s | %d | %s | %.3f | %.0f | %.0f | %.2f |\n", d.Name, level,
                            part == size ? "one" : "8 KiB strips", static_cast<double>(packed) / size, mbOurs, mbZlib,
                            mbOurs / mbZlib);
            }
    inflateEnd(&zs);
    std::sort(ratios.begin(), ratios.end());
    if (!ratios.empty())
        std::printf("\nVortiff/zlib: median %.2f, lowest %.2f, highest %.2f over %zu cases\n", ratios[ratios.size() / 2],
                    ratios.front(), ratios.back(), ratios.size());
    return failures ? 1 : 0;
}

#include "large_image_report.h"

#include <chrono>
#include <functional>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "peak_memory.h"
#include "peer_files.h"
#include "vortiff.h"

namespace {

constexpr uint32_t Width = 40000, Length = 30000, RowsPerStrip = 4;
constexpr int32_t BandBytes = 64 << 20;

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Little-endian, uncompressed RGB, every strip at one block of 4 rows.
bool WriteSharedStripFile(const std::string& path) {
    const uint32_t blockBytes = Width * 3 * RowsPerStrip, strips = Length / RowsPerStrip;
    const uint32_t offsetsAt = 8 + blockBytes, countsAt = offsetsAt + 4 * strips, bitsAt = countsAt + 4 * strips;
    const uint32_t ifdAt = bitsAt + 6;
    std::vector<uint8_t> f = {'I', 'I', 42, 0};
    Put32(f, ifdAt);
    for (uint32_t i = 0; i < blockBytes; i++) f.push_back(static_cast<uint8_t>(i * 7 + (i >> 10)));
    for (uint32_t s = 0; s < strips; s++) Put32(f, 8);
    for (uint32_t s = 0; s < strips; s++) Put32(f, blockBytes);
    for (int i = 0; i < 3; i++) Put16(f, 8);
    const uint32_t entries[][4] = {{256, 4, 1, Width},        {257, 4, 1, Length},         {258, 3, 3, bitsAt},
                                   {259, 3, 1, 1},            {262, 3, 1, 2},              {273, 4, strips, offsetsAt},
                                   {277, 3, 1, 3},            {278, 4, 1, RowsPerStrip},   {279, 4, strips, countsAt}};
    Put16(f, 9);
    for (const auto& e : entries) {
        Put16(f, e[0]);
        Put16(f, e[1]);
        Put32(f, e[2]);
        Put32(f, e[3]);
    }
    Put32(f, 0);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    bool ok = std::fwrite(f.data(), 1, f.size(), out) == f.size();
    return std::fclose(out) == 0 && ok;
}

// Mode 2, then mode 3 to the top band; false unless every band came.
bool ReadInBands(const std::string& path, uint8_t* bits, uint64_t* rowsRead, int32_t bandBytes = BandBytes,
                 uint32_t length = Length) {
    uint8_t header[1064];
    TIFFExtraInfo extra{};
    uint32_t status = StatusMoreToCome;
    *rowsRead = 0;
    for (uint32_t mode = ModeBottomUp; status == StatusMoreToCome; mode = ModeNextBand) {
        int32_t size = bandBytes;
        status = ReadTIFF(path.c_str(), mode, 1, &size, &extra, header, bits, nullptr);
        int32_t rows;
        std::memcpy(&rows, header + 8, 4);
        if (status == StatusOk || status == StatusMoreToCome) *rowsRead += static_cast<uint32_t>(rows);
    }
    return status == StatusOk && *rowsRead == length;
}

double SecondsOf(const std::function<bool()>& run) {
    auto start = std::chrono::steady_clock::now();
    bool ok = run();
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return ok ? spent.count() : -1;
}

}  // namespace

void ReportLargeBandRead(const std::string& folder) {
    const std::string path = folder + "/large-shared-strips.tif";
    if (!WriteSharedStripFile(path)) {
        std::printf("\nLarge band read: could not write its input\n");
        return;
    }
    std::vector<uint8_t> bits;
    double seconds = -1;
    uint64_t rows = 0;
    MemoryJob job;
    job.Prepare = [&] {
        bits.assign(BandBytes, 1);  // the host's buffer, touched before the count starts
        return ReadInBands(path, bits.data(), &rows);
    };
    job.Run = [&] { return ReadInBands(path, bits.data(), &rows); };
    PeakGrowth growth = MeasurePeakGrowth(job);
    // Timed apart from the memory count, in this process, after one warm run.
    bits.assign(BandBytes, 1);
    ReadInBands(path, bits.data(), &rows);
    auto start = std::chrono::steady_clock::now();
    bool ok = ReadInBands(path, bits.data(), &rows);
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    if (ok) seconds = spent.count();
    std::printf("\nLarge band read: %u x %u RGB (%.1f GB bitmap), bottom up into 64 MiB bands: %s\n", Width, Length,
                3.0 * Width * Length / 1e9, ok ? "every row" : "FAILED");
    std::printf("  time %.2f s (%.0f MB/s); added by the read: heap %ld bytes, resident %ld KiB\n", seconds,
                3.0 * Width * Length / 1e6 / seconds, growth.HeapBytes, growth.ResidentKiB);
}

void ReportBandCosts(const std::string& folder) {
    std::printf("\nBottom-up bands inside one compressed strip, 4096x4096 8-bit (seconds; whole read first):\n");
    for (uint16_t compression : {uint16_t{5}, uint16_t{32773}}) {
        InputFile file{TestImage{Depth::Palette8, Content::Natural, 4096, 4096}, compression, StripLayout::OneStrip,
                       folder + "/one-strip-" + std::to_string(compression) + ".tif"};
        if (!WritePeerFile(file)) continue;
        std::vector<uint8_t> bits(4096 * 4096);
        uint64_t rows = 0;
        double whole = SecondsOf([&] { return ReadInBands(file.Path, bits.data(), &rows, 4096 * 4096, 4096); });
        double big = SecondsOf([&] { return ReadInBands(file.Path, bits.data(), &rows, 64 << 10, 4096); });
        double small = SecondsOf([&] { return ReadInBands(file.Path, bits.data(), &rows, 4 << 10, 4096); });
        std::printf("  %-8s whole %.3f, 64 KiB bands %.3f (%.1fx), 4 KiB bands %.3f (%.1fx)\n",
                    CompressionName(compression), whole, big, big / whole, small, small / whole);
    }
}

void ReportTileBandCosts(const std::string& folder) {
    std::printf("\nBottom-up bands of tiled RGB LZW images (seconds; whole read first):\n");
    struct TiledCase {
        int32_t Width, Height;
        StripLayout Layout;
    };
    for (const TiledCase& c : {TiledCase{8192, 2048, StripLayout::Tiles256}, TiledCase{24000, 1024, StripLayout::Tiles1024}}) {
        InputFile file{TestImage{Depth::Rgb24, Content::Natural, c.Width, c.Height}, 5, c.Layout,
                       folder + "/tiled-bands-" + std::to_string(c.Width) + ".tif"};
        if (!WritePeerFile(file)) continue;
        const int32_t whole = c.Width * 3 * c.Height;
        std::vector<uint8_t> bits(static_cast<size_t>(whole));
        uint64_t rows = 0;
        const uint32_t length = static_cast<uint32_t>(c.Height);
        double w = SecondsOf([&] { return ReadInBands(file.Path, bits.data(), &rows, whole, length); });
        std::printf("  %dx%d in %s: whole %.3f", c.Width, c.Height, LayoutName(c.Layout), w);
        const int32_t row = c.Width * 3;
        for (int32_t band : {16 << 20, 1 << 20, row > (64 << 10) ? row : 64 << 10}) {
            double s = SecondsOf([&] { return ReadInBands(file.Path, bits.data(), &rows, band, length); });
            if (band == row) {
                std::printf(", one-row bands %.3f (%.1fx)", s, s / w);
            } else {
                std::printf(", %d KiB bands %.3f (%.1fx)", band >> 10, s, s / w);
            }
        }
        std::printf("\n");
    }
}

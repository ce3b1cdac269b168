#include "workers_report.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "io_floor.h"
#include "peer_files.h"
#include "vortiff.h"

namespace {

struct WorkersCase {
    const char* Name;
    TestImage Image;
    uint16_t Compression;
    int32_t BandBytes;  // 0: the whole image in one call
    StripLayout Layout = StripLayout::About8K;
};

// The calling thread on one processor (serial) or on all it had.
struct Pinning {
    cpu_set_t All;
    bool Known;
};

Pinning TakeAffinity() {
    Pinning p{};
    CPU_ZERO(&p.All);
    p.Known = sched_getaffinity(0, sizeof p.All, &p.All) == 0;
    return p;
}

void PinToOne(const Pinning& p) {
    if (!p.Known) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    int cpu = sched_getcpu();
    if (cpu < 0 || !CPU_ISSET(cpu, &p.All)) {
        for (cpu = 0; cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &p.All); cpu++) {
        }
    }
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
}

void Unpin(const Pinning& p) {
    if (p.Known) sched_setaffinity(0, sizeof p.All, &p.All);
}

// The whole image, or bottom-up bands of band bytes each into the same
// buffer, every band's rows gathered in out (when given); false unless
// every row came.
bool ReadImage(const std::string& path, int32_t bandBytes, std::vector<uint8_t>& bits, std::vector<uint8_t>* out) {
    uint8_t header[1064];
    TIFFExtraInfo extra{};
    if (out != nullptr) out->clear();
    uint32_t status = StatusMoreToCome;
    for (uint32_t mode = bandBytes > 0 ? ModeBottomUp : ModeTopDown; status == StatusMoreToCome; mode = ModeNextBand) {
        int32_t size = bandBytes > 0 ? bandBytes : static_cast<int32_t>(bits.size());
        status = ReadTIFF(path.c_str(), mode, 1, &size, &extra, header, bits.data(), nullptr);
        int32_t width, rows;
        uint16_t bitCount;
        std::memcpy(&width, header + 4, 4);
        std::memcpy(&rows, header + 8, 4);
        std::memcpy(&bitCount, header + 14, 2);
        const size_t bytes = (static_cast<size_t>(bitCount) * static_cast<size_t>(width) + 31) / 32 * 4 * static_cast<size_t>(rows);
        if (status != StatusOk && status != StatusMoreToCome) return false;
        if (out != nullptr) out->insert(out->end(), bits.begin(), bits.begin() + static_cast<ptrdiff_t>(bytes));
    }
    return true;
}

double Seconds(const std::function<void()>& run) {
    auto start = std::chrono::steady_clock::now();
    run();
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return spent.count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

size_t BitmapBytes(const TestImage& im) {
    const size_t stride = (static_cast<size_t>(PixelBitsOf(im.PixelDepth)) * static_cast<size_t>(im.Width) + 31) / 32 * 4;
    return stride * static_cast<size_t>(im.Height);
}

void RunCase(const WorkersCase& c, const std::string& folder, int reps, const Pinning& pins) {
    InputFile file{c.Image, c.Compression, c.Layout, folder + "/workers-" + std::string(c.Name) + ".tif"};
    for (char& ch : file.Path) {
        if (ch == ' ') ch = '-';
    }
    if (!WritePeerFile(file)) return;
    const size_t bytes = BitmapBytes(c.Image);
    std::vector<uint8_t> bits(c.BandBytes > 0 ? static_cast<size_t>(c.BandBytes) : bytes), serialOut, workersOut;
    PinToOne(pins);
    bool ok = ReadImage(file.Path, c.BandBytes, bits, &serialOut);
    Unpin(pins);
    ok = ok && ReadImage(file.Path, c.BandBytes, bits, &workersOut) && serialOut == workersOut;
    if (!ok) {
        std::printf("  %-34s FAILED: the two reads differ or fail\n", c.Name);
        return;
    }
    std::vector<uint8_t> floorBuffer(FileSize(file.Path) + 1);
    std::vector<double> serial, workers, floor;
    // Small images are timed over many calls each run.
    const int calls = bytes < (1u << 20) ? 2000 : 1;
    for (int r = 0; r < reps; r++) {
        PinToOne(pins);
        serial.push_back(Seconds([&] {
            for (int i = 0; i < calls; i++) ReadImage(file.Path, c.BandBytes, bits, nullptr);
        }) / calls);
        Unpin(pins);
        workers.push_back(Seconds([&] {
            for (int i = 0; i < calls; i++) ReadImage(file.Path, c.BandBytes, bits, nullptr);
        }) / calls);
        floor.push_back(Seconds([&] {
            for (int i = 0; i < calls; i++) ReadFloorOnce(file.Path, floorBuffer.data(), floorBuffer.size());
        }) / calls);
    }
    const double s = Median(serial), w = Median(workers), f = Median(floor);
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("  %-34s %9.1f %9.1f %7.2f %9.1f %6.2f\n", c.Name, mb / s, mb / w, s / w, mb / f, f / w);
}

}  // namespace

void ReportStripWorkers(const std::string& folder, int reps, const std::string& only) {
    if (reps <= 0) reps = 5;
    Pinning pins = TakeAffinity();
    const int processors = pins.Known ? CPU_COUNT(&pins.All) : 0;
    std::printf("\nStrips and tiles on worker threads (%d processors; MB/s of bitmap, medians of %d alternate runs;\n"
                "serial: the calling thread pinned to one processor; of floor: the plain read of the file):\n",
                processors, reps);
    std::printf("  %-34s %9s %9s %7s %9s %6s\n", "case", "serial", "parallel", "ratio", "floor", "of fl.");
    const WorkersCase cases[] = {
        {"24-bit LZW 8K strips 8192x8192", {Depth::Rgb24, Content::Natural, 8192, 8192}, 5, 0},
        {"24-bit LZW 8K strips 16 MiB bands", {Depth::Rgb24, Content::Natural, 8192, 8192}, 5, 16 << 20},
        {"8-bit LZW 8K strips 8192x8192", {Depth::Palette8, Content::Natural, 8192, 8192}, 5, 0},
        {"1-bit LZW 8K strips 16384x16384", {Depth::Bilevel, Content::Natural, 16384, 16384}, 5, 0},
        {"24-bit Deflate 8K strips 8192x8192", {Depth::Rgb24, Content::Natural, 8192, 8192}, 8, 0},
        {"24-bit Deflate 8K strips 16 MiB bands", {Depth::Rgb24, Content::Natural, 8192, 8192}, 8, 16 << 20},
        {"24-bit PackBits 8K strips 8192x8192", {Depth::Rgb24, Content::Natural, 8192, 8192}, 32773, 0},
        {"24-bit LZW 8K strips 1024x1024", {Depth::Rgb24, Content::Natural, 1024, 1024}, 5, 0},
        {"24-bit LZW 8K strips 512x512", {Depth::Rgb24, Content::Natural, 512, 512}, 5, 0},
        {"24-bit LZW 8K strips 256x256", {Depth::Rgb24, Content::Natural, 256, 256}, 5, 0},
        {"24-bit LZW 8K strips 64x64", {Depth::Rgb24, Content::Natural, 64, 64}, 5, 0},
        {"24-bit Deflate 8K strips 1024x1024", {Depth::Rgb24, Content::Natural, 1024, 1024}, 8, 0},
        {"24-bit Deflate 8K strips 512x512", {Depth::Rgb24, Content::Natural, 512, 512}, 8, 0},
        {"24-bit Deflate 8K strips 256x256", {Depth::Rgb24, Content::Natural, 256, 256}, 8, 0},
        {"24-bit Deflate 8K strips 224x224", {Depth::Rgb24, Content::Natural, 224, 224}, 8, 0},
        {"24-bit Deflate 8K strips 64x64", {Depth::Rgb24, Content::Natural, 64, 64}, 8, 0},
        {"48-bit RGB LZW 8K strips 8192x8192", {Depth::Rgb48, Content::Natural, 8192, 8192}, 5, 0},
        {"48-bit RGB LZW 8K strips 16 MiB bands", {Depth::Rgb48, Content::Natural, 8192, 8192}, 5, 16 << 20},
        {"24-bit planar LZW 8K strips 8192x8192", {Depth::Rgb24Planar, Content::Natural, 8192, 8192}, 5, 0},
        {"24-bit planar Deflate 8K strips 8192x8192", {Depth::Rgb24Planar, Content::Natural, 8192, 8192}, 8, 0},
        {"24-bit LZW 256 tiles 8192x8192", {Depth::Rgb24, Content::Natural, 8192, 8192}, 5, 0, StripLayout::Tiles256},
        {"24-bit LZW 256 tiles 16 MiB bands", {Depth::Rgb24, Content::Natural, 8192, 8192}, 5, 16 << 20,
         StripLayout::Tiles256},
        {"24-bit Deflate 256 tiles 8192x8192", {Depth::Rgb24, Content::Natural, 8192, 8192}, 8, 0, StripLayout::Tiles256},
        {"24-bit Deflate 256 tiles 16 MiB bands", {Depth::Rgb24, Content::Natural, 8192, 8192}, 8, 16 << 20,
         StripLayout::Tiles256},
        {"24-bit planar LZW 256 tiles 8192x8192", {Depth::Rgb24Planar, Content::Natural, 8192, 8192}, 5, 0,
         StripLayout::Tiles256},
        {"24-bit LZW 256 tiles 1024x1024", {Depth::Rgb24, Content::Natural, 1024, 1024}, 5, 0, StripLayout::Tiles256},
        {"24-bit Deflate 256 tiles 512x512", {Depth::Rgb24, Content::Natural, 512, 512}, 8, 0, StripLayout::Tiles256},
    };
    for (const WorkersCase& c : cases) {
        if (only.empty() || std::string(c.Name).find(only) != std::string::npos) RunCase(c, folder, reps, pins);
    }
}

/*
 * Measures calls into the library that do little or no image work. Each kind of call is repeated
 * in a loop, the loop is timed several times, and the median is divided down to nanoseconds per
 * call, to be read against an empty call through a pointer. A second part stores a narrow image
 * and reads it with and without a progress callback; the difference spread over the rows is the
 * price of the callback.
 */
#include "call_overhead.h"

#include <vortiff.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "ab_timer.h"

namespace {

constexpr int Calls = 1000000;
constexpr int Runs = 7;
// A narrow, tall image: many rows of few bytes, so that the per-row cost of
// the callback shows.
constexpr int32_t NarrowWidth = 64;
// 65536 rows of 64 bytes make 4 MiB of pixels. The stride needs no padding, since 64 is a multiple
// of 4.
constexpr int32_t NarrowHeight = 65536;

// The floor: a call through a pointer the compiler cannot see through.
__attribute__((noinline)) void EmptyCall(uint32_t, uint32_t, uint32_t, uint32_t) { asm volatile(""); }
// Volatile makes the program load the pointer afresh for each call, so the compiler can neither
// inline the target nor drop the call.
void (*volatile EmptyTarget)(uint32_t, uint32_t, uint32_t, uint32_t) = EmptyCall;

uint8_t VORTIFF_CALL GoOn(float) { return 1; }

template <typename Job>
double NanosecondsPerCall(Job job, int count) {
    std::vector<double> runs;
    for (int r = 0; r < Runs; r++) {
        auto start = std::chrono::steady_clock::now();
        // The loop's own cost is part of every figure, the floor included. The index is handed to
        // the job so that its arguments can change from call to call.
        for (int i = 0; i < count; i++) job(i);
        std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
        runs.push_back(spent.count() / count);
    }
    return Median(runs);
}

void PrintLine(const char* what, double ns) { std::printf("| %s | %.1f |\n", what, ns); }

std::string StoreNarrowImage(const std::string& folder) {
    // A 40-byte bitmap header with room for 256 colour entries; the three 32-bit fields are size,
    // width and height, written low byte first. The colour table stays all zero.
    std::vector<uint8_t> header(1064, 0);
    const uint32_t fields[] = {40, NarrowWidth, NarrowHeight};
    for (int k = 0; k < 3; k++)
        for (int b = 0; b < 4; b++) header[4 * k + b] = static_cast<uint8_t>(fields[k] >> (8 * b));
    header[12] = 1;
    header[14] = 8;
    std::vector<uint8_t> bits(static_cast<size_t>(NarrowWidth) * NarrowHeight);
    // Gives neighbouring pixels different values, and the slow second term shifts the pattern
    // along the image.
    for (size_t i = 0; i < bits.size(); i++) bits[i] = static_cast<uint8_t>(i * 7 + i / 4093);
    std::string path = folder + "/narrow.tif";
    TIFFExtraInfo extra{};
    if (StoreTIFF(path.c_str(), 0, extra, header.data(), bits.data(), nullptr) != StatusOk) return std::string();
    return path;
}

// Nanoseconds per row of a whole read of the narrow image.
double ReadPerRow(const std::string& path, ProgressCallback progress) {
    std::vector<uint8_t> header(1064), bits(static_cast<size_t>(NarrowWidth) * NarrowHeight);
    TIFFExtraInfo extra{};
    bool ok = true;
    double ns = NanosecondsPerCall(
        [&](int) {
            // Set anew for each run because ReadTIFF gets it by pointer.
            int32_t size = static_cast<int32_t>(bits.size());
            // After a failed read the && skips the remaining reads. Their meaningless times do no
            // harm, because the result is then -1.
            ok = ok && ReadTIFF(path.c_str(), ModeTopDown, 1, &size, &extra, header.data(), bits.data(),
                                progress) == StatusOk;
        },
        1);
    // With a count of 1 the figure is the time of a whole read, so dividing by the height gives
    // the time per row.
    return ok ? ns / NarrowHeight : -1;
}

}  // namespace

void ReportCallOverhead(const std::string& folder) {
    std::printf("\nCost of a call, ns (median of %d runs of %d calls; one thread, the lock uncontended):\n\n",
                Runs, Calls);
    std::printf("| call | ns |\n|---|---:|\n");
    PrintLine("empty function through a pointer (the floor)",
              NanosecondsPerCall([](int i) { EmptyTarget(1, 2, static_cast<uint32_t>(i), 4); }, Calls));
    PrintLine("SetTIFFWindow",
              NanosecondsPerCall([](int i) { SetTIFFWindow(1, 2, static_cast<uint32_t>(i), 40); }, Calls));
    PrintLine("ReadTIFF close request (null Header)", NanosecondsPerCall([](int) {
                  // The locals are set up inside the timed loop, so their small cost counts
                  // towards the call.
                  int32_t size = 0;
                  TIFFExtraInfo extra{};
                  ReadTIFF("", ModeTopDown, 1, &size, &extra, nullptr, nullptr, nullptr);
              }, Calls));
    PrintLine("StoreTIFF close request (null Header)", NanosecondsPerCall([](int) {
                  TIFFExtraInfo extra{};
                  StoreTIFF("", 0, extra, nullptr, nullptr, nullptr);
              }, Calls));
    std::string path = StoreNarrowImage(folder);
    if (path.empty()) {
        std::printf("(the narrow image could not be stored)\n");
        return;
    }
    double bare = ReadPerRow(path, nullptr);
    // Runs after the bare read, on the same file, buffer sizes and mode, so the callback is the
    // only intended difference.
    double called = ReadPerRow(path, GoOn);
    std::printf("\nRead of %d x %d 8-bit uncompressed, ns per row: %.1f without a callback, %.1f with one "
                "(%.1f per callback call)\n",
                NarrowWidth, NarrowHeight, bare, called, called - bare);
}

#include "ab_timer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>

double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

namespace {

// Seconds taken by one run, or a negative value when it failed.
double TimeOnce(const std::function<bool()>& job) {
    auto start = std::chrono::steady_clock::now();
    bool ok = job();
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return ok ? spent.count() : -1;
}

}  // namespace

PairTiming TimeAlternating(const std::function<bool()>& vortiff, const std::function<bool()>& peer, int reps) {
    std::vector<double> a, b;
    bool aFailed = !vortiff, bFailed = !peer;
    for (int i = 0; i < reps; i++) {
        if (!aFailed) {
            double t = TimeOnce(vortiff);
            aFailed = t < 0;
            a.push_back(t);
        }
        if (!bFailed) {
            double t = TimeOnce(peer);
            bFailed = t < 0;
            b.push_back(t);
        }
    }
    return PairTiming{aFailed ? -1 : Median(a), bFailed ? -1 : Median(b)};
}

double TimeMemcpy(size_t bytes, int reps) {
    std::unique_ptr<uint8_t[]> from(new uint8_t[bytes]);
    std::unique_ptr<uint8_t[]> to(new uint8_t[bytes]);
    std::memset(from.get(), 0x5A, bytes);
    std::memset(to.get(), 0, bytes);  // both buffers mapped before the clock runs
    std::vector<double> times;
    volatile uint8_t sink = 0;
    for (int i = 0; i < reps; i++) {
        auto start = std::chrono::steady_clock::now();
        std::memcpy(to.get(), from.get(), bytes);
        std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        sink = static_cast<uint8_t>(sink + to[bytes / 2]);
        times.push_back(spent.count());
    }
    return Median(times);
}

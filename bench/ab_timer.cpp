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
double TimeOnce(const std::function<bool()>& job, const std::function<void()>& before) {
    if (before) before();
    auto start = std::chrono::steady_clock::now();
    bool ok = job();
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return ok ? spent.count() : -1;
}

struct JobTimes {
    const std::function<bool()>& Job;
    std::vector<double> Seconds;
    bool Failed;
};

}  // namespace

CaseTiming TimeAlternating(const CaseJobs& jobs, int reps) {
    JobTimes all[] = {{jobs.Vortiff, {}, !jobs.Vortiff},
                      {jobs.Peer, {}, !jobs.Peer},
                      {jobs.Floor, {}, !jobs.Floor},
                      {jobs.SyncFloor, {}, !jobs.SyncFloor},
                      {jobs.PeerLibdeflate, {}, !jobs.PeerLibdeflate}};
    for (int i = 0; i < reps; i++) {
        for (JobTimes& j : all) {
            if (j.Failed) continue;
            double t = TimeOnce(j.Job, jobs.Before);
            j.Failed = t < 0;
            j.Seconds.push_back(t);
        }
    }
    auto median = [](const JobTimes& j) { return j.Failed ? -1 : Median(j.Seconds); };
    return CaseTiming{median(all[0]), median(all[1]), median(all[2]), median(all[3]), median(all[4])};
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

// How much a job adds to the peak resident size of a process: measured in a
// child process, after its buffers are allocated and touched and the peak
// counter is reset, so that only what the job itself takes is counted.
#pragma once
#include <functional>

struct MemoryJob {
    std::function<bool()> Prepare;  // allocate and touch the buffers, warm the code
    std::function<bool()> Run;      // the read or store being measured
};

// KiB by which the peak grew during Run; negative on failure.
long PeakGrowthKiB(const MemoryJob& job);

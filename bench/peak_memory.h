// How much a job adds to the peak resident size of a process: measured in a
// child process, after its buffers are allocated and touched and the peak
// counter is reset, so that only what the job itself takes is counted.
#pragma once
#include <functional>

struct MemoryJob {
    // Allocate and touch the buffers, and run the same code once on a small
    // case: a forked child maps code pages afresh as it first runs them.
    std::function<bool()> Prepare;
    std::function<bool()> Run;      // the read or store being measured
};

// KiB by which the peak grew during Run; negative on failure.
long PeakGrowthKiB(const MemoryJob& job);

// Bytes of the loaded library's writable segments: its module state, which
// is all the memory it keeps between calls besides the tables of a read.
long LibraryStateBytes();

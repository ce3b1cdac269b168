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

struct PeakGrowth {
    long ResidentKiB;  // growth of the peak resident size (VmHWM), in pages' worth
    long HeapBytes;    // peak heap bytes in use, exact (negative: not counted)
    long Allocations;  // heap blocks handed out (negative: not counted)
};

// What Run added; every field negative on failure.
PeakGrowth MeasurePeakGrowth(const MemoryJob& job);

// Bytes of the loaded library's writable segments: its module state, which
// is all the memory it keeps between calls besides the tables of a read.
long LibraryStateBytes();

// Command-line options of the benchmark.
#pragma once
#include <string>

enum class Sides { Both, VortiffOnly, PeerOnly };

struct BenchOptions {
    bool Quick = false;        // a small subset, three runs each
    bool Memory = true;        // the peak-memory report
    bool MemoryOnly = false;   // that report alone
    bool CallsOnly = false;    // the cost-of-a-call report alone
    std::string Only;          // run only the cases whose name holds this text
    Sides Run = Sides::Both;   // one side alone, for a profiler
    int Scale = 1;             // divide every image side by this
    int Reps = 0;              // runs per side and case; 0: by bitmap size
    bool List = false;         // print the case names and stop
    bool LargeOnly = false;    // the band read of a 3.6 GB bitmap alone
    bool WorkersOnly = false;  // the strip workers' report alone
};

// False (after printing the usage) when the arguments are not understood.
bool ParseOptions(int argc, char** argv, BenchOptions* options);

// Timing by alternation: the two sides and the case's floors run A B F A B F in
// one process, so that a change of clock speed or cache state hits all alike,
// and medians are kept.
#pragma once
#include <cstddef>
#include <functional>
#include <vector>

// Any job may be empty (it is skipped). A job returns false when it failed;
// it then reports no figure and runs no more.
struct CaseJobs {
    std::function<bool()> Vortiff;
    std::function<bool()> Peer;
    std::function<bool()> Floor;   // plain system calls on the same file bytes
    std::function<void()> Before;  // before each timed run, not timed (removes a store's file)
    std::function<bool()> SyncFloor;  // a store's floor that also syncs and renames, as a safe save must
    std::function<bool()> PeerLibdeflate;  // a Deflate read's peer with its other inflater
};

struct CaseTiming {
    double VortiffSeconds;  // medians; negative when that job was not run or failed
    double PeerSeconds;
    double FloorSeconds;
    double SyncFloorSeconds;
    double PeerLibdeflateSeconds;
};

CaseTiming TimeAlternating(const CaseJobs& jobs, int reps);

// Median time of copying bytes from one buffer to another with memcpy.
double TimeMemcpy(size_t bytes, int reps);

double Median(std::vector<double> values);

// Timing by alternation: the two sides run A B A B in one process, so that a
// change of clock speed or cache state hits both alike, and medians are kept.
#pragma once
#include <cstddef>
#include <functional>
#include <vector>

struct PairTiming {
    double VortiffSeconds;  // medians; negative when that side was not run or failed
    double PeerSeconds;
};

// Either job may be empty (that side is skipped). A job returns false when it
// failed; its side then reports no figure.
PairTiming TimeAlternating(const std::function<bool()>& vortiff, const std::function<bool()>& peer, int reps);

// Median time of copying bytes from one buffer to another with memcpy.
double TimeMemcpy(size_t bytes, int reps);

double Median(std::vector<double> values);

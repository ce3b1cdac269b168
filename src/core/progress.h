// The progress contract: one step per completed row, and a completion call.
#pragma once
#include <cstdint>

// 64-bit: a read may span up to 2^32 - 1 rows.
struct ProgressCounters {
    int64_t ProgressTotal;
    int64_t ProgressDone;
};

// Calls the host with Done / Total (before this row is counted); a 0 answer
// sets status 30. Done then grows by n whatever the answer.
void StepProgress(ProgressCounters& counters, uint16_t n);
// Calls the host with 1.0 and ignores the answer.
void CompleteProgress();

#include "api/progress.h"

#include "api/module_state.h"

void StepProgress(ProgressCounters& counters, uint16_t n) {
    if (StoredProgress != nullptr) {
        // Total is at least 1 whenever a row is stored; the guard keeps a
        // corrupt plan from dividing by zero.
        long double total = counters.ProgressTotal != 0 ? counters.ProgressTotal : 1;
        float fraction = static_cast<float>(static_cast<long double>(counters.ProgressDone) / total);
        if (StoredProgress(fraction) == 0) StatusCode = StatusCancelled;
    }
    counters.ProgressDone += n;
}

void CompleteProgress() {
    if (StoredProgress != nullptr) StoredProgress(1.0f);
}

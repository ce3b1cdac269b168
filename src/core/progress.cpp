#include "core/progress.h"

#include "core/host_float.h"
#include "core/module_state.h"

namespace {

// Every call of the host's callback goes through here: the host's code runs
// in the host's float environment, the library's in its own.
uint8_t CallHost(float fraction) {
    // Held in memory, so that no float work on it moves past the switch.
    volatile float passed = fraction;
    EnterHost();
    uint8_t answer = StoredProgress(passed);
    ReturnFromHost();
    return answer;
}

}  // namespace

void StepProgress(ProgressCounters& counters, uint16_t n) {
    if (StoredProgress != nullptr) {
        // Total is at least 1 whenever a row is stored; the guard keeps a
        // corrupt plan from dividing by zero.
        long double total = counters.ProgressTotal != 0 ? counters.ProgressTotal : 1;
        float fraction = static_cast<float>(static_cast<long double>(counters.ProgressDone) / total);
        if (CallHost(fraction) == 0) Fail(StatusCancelled);
    }
    counters.ProgressDone += n;
}

void CompleteProgress() {
    if (StoredProgress != nullptr) CallHost(1.0f);
}

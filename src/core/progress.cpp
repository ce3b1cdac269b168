#include "core/progress.h"

#include <cstring>

#include "core/host_float.h"
#include "core/module_state.h"
#include "platform/progress_call.h"

namespace {

// Every call of the host's callback goes through here: the host's code runs
// in the host's float environment, the library's in its own.
// The argument is made before the switch: once the host's environment is
// back, an exception it left pending would trap at the library's next x87
// instruction. Held in memory, so that no float work on it moves past the
// switch.
uint8_t CallHost(float fraction) {
    volatile uint32_t bits = 0;
    uint32_t made;
    std::memcpy(&made, &fraction, sizeof made);
    bits = made;
    EnterHost();
    uint8_t answer = CallProgress(StoredProgress, bits);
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

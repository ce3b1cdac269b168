#include "api/call_guard.h"

#include "platform/float_state.h"
#include "platform/module_lock.h"

namespace {

// The host's float environment while a call runs; only the lock holder
// touches it.
FloatState HostFloat;

}  // namespace

bool EnterCall() {
    if (!TakeModuleLock()) return false;
    SwitchToLibraryFloat(&HostFloat);
    return true;
}

void LeaveCall() {
    SwitchToSavedFloat(HostFloat);
    ReleaseModuleLock();
}

void EnterHost() { SwitchToSavedFloat(HostFloat); }

void ReturnFromHost() { SwitchToLibraryFloat(&HostFloat); }

/*
 * Pairs the lock with the float switch, undone in reverse because the saved float state is shared.
 */
#include "api/call_guard.h"

#include "core/host_float.h"
#include "platform/module_lock.h"

bool EnterCall() {
    if (!TakeModuleLock()) return false;
    EnterLibraryFloat();
    return true;
}

void LeaveCall() {
    LeaveLibraryFloat();
    ReleaseModuleLock();
}

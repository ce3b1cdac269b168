/*
 * Swaps float environments through one saved slot, which each return from the callback overwrites.
 */
#include "core/host_float.h"

#include "platform/float_state.h"

namespace {

FloatState HostFloat;

}  // namespace

void EnterLibraryFloat() { SwitchToLibraryFloat(&HostFloat); }

void LeaveLibraryFloat() { SwitchToSavedFloat(HostFloat); }

void EnterHost() { SwitchToSavedFloat(HostFloat); }

void ReturnFromHost() { SwitchToLibraryFloat(&HostFloat); }

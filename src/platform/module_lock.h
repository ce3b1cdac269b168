// The one lock that serialises every exported call, so that concurrent
// callers see the module state as if their calls came one after another.
// Nothing to set up: the lock is statically initialised, and ready at load.
// A fork waits for a call running on another thread to end, so that the
// child starts with the lock free and the state between calls.
#pragma once

// Takes the module lock for a call on this thread and returns true; waits
// while another thread holds it. Returns false at once, taking nothing, when
// this thread already holds it: a call made from inside the host's callback,
// which must not wait for itself.
bool TakeModuleLock();
// Takes the lock only if no thread holds it; false at once otherwise, taking
// nothing. For work that must not wait for, nor touch the state of, a call
// another thread is inside (unloading at the end of the process).
bool TryTakeModuleLock();
// Releases the lock that TakeModuleLock or TryTakeModuleLock returned true for.
void ReleaseModuleLock();

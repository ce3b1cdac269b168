// What every exported call does first and last: it takes the module lock, so
// that concurrent calls run one after another, and it runs with the
// library's own floating-point environment (core/host_float.h hands the
// host's back around every call of the progress callback).
#pragma once

// Takes the lock and switches to the library's float environment; returns
// true. Returns false, doing nothing, for a call made from inside the
// progress callback of a call that this thread is running.
bool EnterCall();
// Puts back the host's float environment and releases the lock.
void LeaveCall();

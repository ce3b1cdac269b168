// What every exported call does first and last: it takes the module lock, so
// that concurrent calls run one after another, and it runs with the
// library's own floating-point environment, handing the host's back around
// every call of the host's progress callback and before it returns.
#pragma once

// Takes the lock and switches to the library's float environment; returns
// true. Returns false, doing nothing, for a call made from inside the
// progress callback of a call that this thread is running.
bool EnterCall();
// Puts back the host's float environment and releases the lock.
void LeaveCall();

// Around a call of the host's progress callback: the host's float
// environment for the callback, then the library's again (the host's as the
// callback left it is what LeaveCall puts back).
void EnterHost();
void ReturnFromHost();

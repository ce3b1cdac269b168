// The raw operating-system lock under module_lock.h, one implementation per
// system (os_lock_posix.cpp, os_lock_win32.cpp).
#pragma once
#include <cstdint>

// Waits for and takes the process-wide lock (not recursive).
void OsLock();
// Takes the lock only if no thread holds it; false at once otherwise.
bool OsTryLock();
void OsUnlock();
// A value that tells the calling thread from every other live thread; never 0.
uintptr_t OsThreadTag();
// Has before run in the thread that forks, just before the fork, and after
// run in both processes just after it (where the system has fork).
void OsWatchForks(void (*before)(), void (*after)());

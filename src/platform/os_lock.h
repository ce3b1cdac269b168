// The raw operating-system lock under module_lock.h, one implementation per
// system (os_lock_posix.cpp, os_lock_win32.cpp).
#pragma once
#include <cstdint>

// Waits for and takes the process-wide lock (not recursive).
void OsLock();
// Takes the lock if it is free and says whether it did; never waits.
bool OsTryLock();
void OsUnlock();
// A value that tells the calling thread from every other live thread; never 0.
uintptr_t OsThreadTag();

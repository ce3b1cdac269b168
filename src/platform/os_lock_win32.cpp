// Slim reader/writer lock, taken exclusively: statically initialised, so it
// needs no set-up at load and no clean-up at unload. Compiled to nothing
// elsewhere.
#ifdef _WIN32
#include "platform/os_lock.h"

#include <windows.h>

namespace {

SRWLOCK ModuleLock = SRWLOCK_INIT;

}  // namespace

void OsLock() { AcquireSRWLockExclusive(&ModuleLock); }

bool OsTryLock() { return TryAcquireSRWLockExclusive(&ModuleLock) != 0; }

void OsUnlock() { ReleaseSRWLockExclusive(&ModuleLock); }

// Windows has no fork.
void OsWatchForks(void (*)(), void (*)()) {}

// Thread identifiers are unique among live threads and never 0.
uintptr_t OsThreadTag() { return GetCurrentThreadId(); }

#endif

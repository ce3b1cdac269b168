// Threads for work inside one call, and the gate they wait at, one
// implementation per system (os_thread_posix.cpp, os_thread_win32.cpp).
// Nothing here lives past the call that made it: every thread is joined and
// every gate ended before the call returns.
#pragma once
#include <cstdint>

// A thread running Run(Arg). The record must stay where it is until the
// thread is joined: the new thread reads Run and Arg from it.
struct OsThread {
    uintptr_t Handle;
    void (*Run)(void* arg);
    void* Arg;
};

// Starts a thread with a stack of stackBytes; false (nothing started) when
// the system cannot.
bool OsStartThread(OsThread* thread, uint32_t stackBytes);
// Waits for a started thread to end and releases it.
void OsJoinThread(OsThread* thread);
// The processors this process may run on (its affinity), at least 1.
uint32_t OsUsableProcessors();
// A hint inside a short spin that waits for another processor's store.
inline void OsSpinPause() {
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#endif
}

// A lock with two conditions to wait on. Opaque storage, large enough for
// either system's lock and conditions.
constexpr uint32_t OsGateBytes = 192;
struct OsGate {
    alignas(16) uint8_t Storage[OsGateBytes];
};

// False when the system cannot make one (nothing to end then).
bool OsGateBegin(OsGate* gate);
void OsGateEnd(OsGate* gate);
void OsGateLock(OsGate* gate);
void OsGateUnlock(OsGate* gate);
// Releases the lock, waits until condition `which` (0 or 1) is woken, and
// takes the lock again; may also return without a wake, so callers test
// what they wait for in a loop.
void OsGateWait(OsGate* gate, uint32_t which);
// Wakes every thread waiting on condition `which`; called with the lock held.
void OsGateWake(OsGate* gate, uint32_t which);

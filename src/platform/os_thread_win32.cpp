// Win32 threads, a slim reader/writer lock and condition variables, all from
// kernel32, so that the DLL still imports only system DLLs. Compiled to
// nothing elsewhere.
#ifdef _WIN32
#include "platform/os_thread.h"

#include <windows.h>

#include <new>

namespace {

struct GateParts {
    SRWLOCK Lock;
    CONDITION_VARIABLE Wake[2];
};
static_assert(sizeof(GateParts) <= OsGateBytes, "the gate's storage must hold a lock and two conditions");

GateParts* Parts(OsGate* gate) { return std::launder(reinterpret_cast<GateParts*>(gate->Storage)); }

DWORD WINAPI Trampoline(LPVOID record) {
    OsThread* t = static_cast<OsThread*>(record);
    t->Run(t->Arg);
    return 0;
}

}  // namespace

bool OsStartThread(OsThread* thread, uint32_t stackBytes) {
    HANDLE h = CreateThread(nullptr, stackBytes, Trampoline, thread, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (h == nullptr) return false;
    thread->Handle = reinterpret_cast<uintptr_t>(h);
    return true;
}

void OsJoinThread(OsThread* thread) {
    HANDLE h = reinterpret_cast<HANDLE>(thread->Handle);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
}

uint32_t OsUsableProcessors() {
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
    uint32_t count = 0;
    for (; process != 0; process &= process - 1) count++;
    return count > 0 ? count : 1;
}

bool OsGateBegin(OsGate* gate) {
    GateParts* p = new (gate->Storage) GateParts;
    InitializeSRWLock(&p->Lock);
    InitializeConditionVariable(&p->Wake[0]);
    InitializeConditionVariable(&p->Wake[1]);
    return true;
}

// Slim locks and condition variables hold nothing to release.
void OsGateEnd(OsGate*) {}

void OsGateLock(OsGate* gate) { AcquireSRWLockExclusive(&Parts(gate)->Lock); }
void OsGateUnlock(OsGate* gate) { ReleaseSRWLockExclusive(&Parts(gate)->Lock); }
void OsGateWait(OsGate* gate, uint32_t which) {
    GateParts* p = Parts(gate);
    SleepConditionVariableSRW(&p->Wake[which & 1], &p->Lock, INFINITE, 0);
}
void OsGateWake(OsGate* gate, uint32_t which) { WakeAllConditionVariable(&Parts(gate)->Wake[which & 1]); }

#endif

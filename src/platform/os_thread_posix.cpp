// POSIX threads, mutex and condition variables. Compiled to nothing on Windows.
#ifndef _WIN32
#include "platform/os_thread.h"

#include <pthread.h>
#include <sched.h>

#include <cstring>
#include <new>

namespace {

struct GateParts {
    pthread_mutex_t Mutex;
    pthread_cond_t Wake[2];
};
static_assert(sizeof(GateParts) <= OsGateBytes, "the gate's storage must hold a mutex and two conditions");
static_assert(alignof(GateParts) <= 16, "the gate's storage is 16-byte aligned");
static_assert(sizeof(pthread_t) <= sizeof(uintptr_t), "a thread's handle is kept in a uintptr_t");

GateParts* Parts(OsGate* gate) { return std::launder(reinterpret_cast<GateParts*>(gate->Storage)); }

void* Trampoline(void* record) {
    OsThread* t = static_cast<OsThread*>(record);
    t->Run(t->Arg);
    return nullptr;
}

}  // namespace

bool OsStartThread(OsThread* thread, uint32_t stackBytes) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    // A stack too small for the system (or for a sanitizer) keeps its default.
    if (pthread_attr_setstacksize(&attr, stackBytes) != 0) {
    }
    pthread_t handle;
    const bool started = pthread_create(&handle, &attr, Trampoline, thread) == 0;
    pthread_attr_destroy(&attr);
    if (!started) return false;
    thread->Handle = 0;
    std::memcpy(&thread->Handle, &handle, sizeof handle);
    return true;
}

void OsJoinThread(OsThread* thread) {
    pthread_t handle;
    std::memcpy(&handle, &thread->Handle, sizeof handle);
    pthread_join(handle, nullptr);
}

uint32_t OsUsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<uint32_t>(count) : 1;
}

bool OsGateBegin(OsGate* gate) {
    GateParts* p = new (gate->Storage) GateParts;
    if (pthread_mutex_init(&p->Mutex, nullptr) != 0) return false;
    if (pthread_cond_init(&p->Wake[0], nullptr) != 0) {
        pthread_mutex_destroy(&p->Mutex);
        return false;
    }
    if (pthread_cond_init(&p->Wake[1], nullptr) != 0) {
        pthread_cond_destroy(&p->Wake[0]);
        pthread_mutex_destroy(&p->Mutex);
        return false;
    }
    return true;
}

void OsGateEnd(OsGate* gate) {
    GateParts* p = Parts(gate);
    pthread_cond_destroy(&p->Wake[1]);
    pthread_cond_destroy(&p->Wake[0]);
    pthread_mutex_destroy(&p->Mutex);
}

void OsGateLock(OsGate* gate) { pthread_mutex_lock(&Parts(gate)->Mutex); }
void OsGateUnlock(OsGate* gate) { pthread_mutex_unlock(&Parts(gate)->Mutex); }
void OsGateWait(OsGate* gate, uint32_t which) {
    GateParts* p = Parts(gate);
    pthread_cond_wait(&p->Wake[which & 1], &p->Mutex);
}
void OsGateWake(OsGate* gate, uint32_t which) { pthread_cond_broadcast(&Parts(gate)->Wake[which & 1]); }

#endif

// POSIX mutex. Compiled to nothing on Windows.
#ifndef _WIN32
#include "platform/os_lock.h"

#include <pthread.h>

#include <type_traits>

namespace {

pthread_mutex_t ModuleMutex = PTHREAD_MUTEX_INITIALIZER;

// pthread_self is a thread's handle, unique among live threads: an integer
// or a pointer on every system this builds for, and never 0 for a running thread.
static_assert(std::is_integral<pthread_t>::value || std::is_pointer<pthread_t>::value,
              "pthread_t must convert to an integer tag");

template <typename T>
uintptr_t TagOf(T handle, std::true_type) {
    return static_cast<uintptr_t>(handle);
}
template <typename T>
uintptr_t TagOf(T handle, std::false_type) {
    return reinterpret_cast<uintptr_t>(handle);
}

}  // namespace

// A statically initialised mutex only fails to lock on misuse (a relock by
// its owner), which TakeModuleLock rules out before calling here.
void OsLock() { pthread_mutex_lock(&ModuleMutex); }

bool OsTryLock() { return pthread_mutex_trylock(&ModuleMutex) == 0; }

void OsUnlock() { pthread_mutex_unlock(&ModuleMutex); }

// The thread that forks goes on alone in the child, so a mutex it took
// before the fork is its own to release there.
void OsWatchForks(void (*before)(), void (*after)()) {
    if (pthread_atfork(before, after, after) != 0) {
        // no room for the handlers: forks go unwatched, as before
    }
}

uintptr_t OsThreadTag() { return TagOf(pthread_self(), std::is_integral<pthread_t>()); }

#endif

// The owner tag: the lock holder writes its own thread's tag after taking the
// lock and clears it before releasing. A thread can therefore read its own
// tag only while it holds the lock; what it reads otherwise belongs to some
// other thread or is 0, so a relaxed load answers "do I hold it?" exactly.
#include "platform/module_lock.h"

#include <atomic>

#include "platform/os_lock.h"

namespace {

std::atomic<uintptr_t> Owner{0};

// Whether the handler before the fork took the lock. A fork from inside a
// call (the host's callback) finds it held by its own thread, which goes on
// with the call in both processes and releases it there. Read and written
// only by a thread that holds the lock, so forks on several threads at once
// each release exactly what they took.
bool ForkTookLock;

void BeforeFork() { ForkTookLock = TakeModuleLock(); }

void AfterFork() {
    if (!ForkTookLock) return;
    ForkTookLock = false;
    ReleaseModuleLock();
}

bool WatchForks() {
    OsWatchForks(BeforeFork, AfterFork);
    return true;
}

[[maybe_unused]] const bool ForksWatched = WatchForks();

}  // namespace

bool TakeModuleLock() {
    uintptr_t self = OsThreadTag();
    if (Owner.load(std::memory_order_relaxed) == self) return false;
    OsLock();
    Owner.store(self, std::memory_order_relaxed);
    return true;
}

bool TryTakeModuleLock() {
    if (!OsTryLock()) return false;
    Owner.store(OsThreadTag(), std::memory_order_relaxed);
    return true;
}

void ReleaseModuleLock() {
    Owner.store(0, std::memory_order_relaxed);
    OsUnlock();
}

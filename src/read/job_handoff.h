// The hand-over between a call's calling thread and its workers, shared by
// strip and tile workers: jobs are taken in order (NextJob), each decoded
// into the slot of its number modulo the slot count, and handed back in
// order (Released); a thread that must wait sleeps on the gate, after a
// short spin where the call leaves a processor free.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/os_thread.h"
#include "read/strip_codecs.h"

constexpr uint32_t WakeSlotFree = 0;  // workers wait for a slot
constexpr uint32_t WakeSlotDone = 1;  // the caller waits for a job

struct JobHandoff {
    // Waking a thread costs the waker a system call, so the caller wakes
    // waiting workers only every ReleaseBatch jobs it releases, and before
    // it waits itself; workers wake the caller only while it waits.
    OsGate Gate;
    std::atomic<uint32_t> NextJob;
    std::atomic<uint32_t> Released;
    std::atomic<uint32_t> WorkersWaiting;  // changed with the gate held
    std::atomic<uint8_t> CallerWaits;      // changed with the gate held
    std::atomic<uint8_t> Stop;
    uint32_t ReleaseBatch;
    uint32_t Spins;  // before the calling thread sleeps while it waits (SpinsWhileWaiting)
};

// Workers for jobs decoding to `bytes` in all, at most `most`: none below the
// codec's least bytes or on one processor, one per LeastBytesPerWorker, one
// fewer than the processors (the calling thread decodes too); two when the
// test switch forces them on.
uint32_t ChooseWorkerCount(const StripCodec& codec, uint64_t bytes, uint32_t jobs, uint32_t most);

// The worker's side: job j may use its slot once the job slotCount before it
// is released; waits for that (spinning up to `spins` first); false when the
// session stops.
bool AwaitFreeSlot(JobHandoff& h, uint32_t slotCount, uint32_t j, uint32_t spins);

// The worker's side: the job is in its slot (`done` now holds it); the caller
// is woken if it waits. Sequentially consistent, so that either the caller
// sees the job done or the worker sees the caller wait.
void PublishJobDone(JobHandoff& h, std::atomic<uint32_t>& done, uint32_t job);

// The caller's side: waits until `done` holds job j. Meanwhile, while
// decodeLater(context) finds a later job no worker has begun, it decodes it
// and returns true; waiting workers are woken before the caller sleeps, for
// the job may wait for one of theirs.
void AwaitJobDone(JobHandoff& h, const std::atomic<uint32_t>& done, uint32_t j, bool (*decodeLater)(void*),
                  void* context);

// The caller's side: the jobs before `released` are handed back (from
// `before`); waiting workers are woken as the count passes a ReleaseBatch.
void PublishReleased(JobHandoff& h, uint32_t before, uint32_t released);

// The caller's side: passes the jobs from releasedHere up to consumedEnd
// that no worker still writes (those done, and those the caller took from
// the workers, marked in stolen), in order: their slots may take the jobs
// slotCount after them.
template <typename Slot>
void ReleaseConsumedJobs(JobHandoff& h, Slot* slots, uint8_t* stolen, uint32_t slotCount, uint32_t& releasedHere,
                         uint32_t consumedEnd) {
    uint32_t r = releasedHere;
    while (r < consumedEnd) {
        uint8_t& taken = stolen[r % slotCount];
        if (taken == 0 && slots[r % slotCount].DoneJob.load() != r) break;
        taken = 0;
        r++;
    }
    if (r == releasedHere) return;
    const uint32_t before = releasedHere;
    releasedHere = r;
    PublishReleased(h, before, r);
}

#include "read/job_handoff.h"

#include "read/strip_workers.h"

uint32_t ChooseWorkerCount(const StripCodec& codec, uint64_t bytes, uint32_t jobs, uint32_t most) {
    if (StripWorkersSwitch < 0 || jobs == 0) return 0;
    // Forced on, two workers: enough to finish jobs out of order.
    if (StripWorkersSwitch > 0) return jobs < 2 ? jobs : 2;
    const uint32_t processors = OsUsableProcessors();
    if (processors < 2 || bytes < codec.LeastBytes) return 0;
    uint64_t w = processors - 1 < most ? processors - 1 : most;
    if (w > bytes / codec.LeastBytesPerWorker) w = bytes / codec.LeastBytesPerWorker;
    return static_cast<uint32_t>(w < jobs ? w : jobs);
}

bool AwaitFreeSlot(JobHandoff& h, uint32_t slotCount, uint32_t j, uint32_t spins) {
    // The caller releases slots every few microseconds while it delivers:
    // a short spin mostly finds one, where sleeping would cost the caller a
    // wake.
    for (uint32_t spin = 0; spin < spins; spin++) {
        if (j < h.Released.load() + slotCount || h.Stop.load() != 0) break;
        OsSpinPause();
    }
    if (j < h.Released.load() + slotCount) return true;
    OsGateLock(&h.Gate);
    h.WorkersWaiting.fetch_add(1);
    while (h.Stop.load() == 0 && j >= h.Released.load() + slotCount) OsGateWait(&h.Gate, WakeSlotFree);
    h.WorkersWaiting.fetch_sub(1);
    OsGateUnlock(&h.Gate);
    return h.Stop.load() == 0;
}

void PublishJobDone(JobHandoff& h, std::atomic<uint32_t>& done, uint32_t job) {
    done.store(job);
    if (h.CallerWaits.load() == 0) return;
    OsGateLock(&h.Gate);
    OsGateWake(&h.Gate, WakeSlotDone);
    OsGateUnlock(&h.Gate);
}

void AwaitJobDone(JobHandoff& h, const std::atomic<uint32_t>& done, uint32_t j, bool (*decodeLater)(void*),
                  void* context) {
    while (done.load() != j) {
        // Rather than wait, the caller decodes a later job itself.
        if (decodeLater(context)) continue;
        // A job is decoded in some microseconds: waking from a sleep can
        // take longer than that, so a short spin comes first where the call
        // leaves a processor free.
        for (uint32_t spin = 0; spin < h.Spins && done.load() != j; spin++) OsSpinPause();
        if (done.load() == j) break;
        OsGateLock(&h.Gate);
        h.CallerWaits.store(1);
        if (done.load() != j) {
            if (h.WorkersWaiting.load() != 0) OsGateWake(&h.Gate, WakeSlotFree);
            OsGateWait(&h.Gate, WakeSlotDone);
        }
        h.CallerWaits.store(0);
        OsGateUnlock(&h.Gate);
    }
}

void PublishReleased(JobHandoff& h, uint32_t before, uint32_t released) {
    const bool batch = released / h.ReleaseBatch != before / h.ReleaseBatch;
    h.Released.store(released);
    if (!batch || h.WorkersWaiting.load() == 0) return;
    OsGateLock(&h.Gate);
    OsGateWake(&h.Gate, WakeSlotFree);
    OsGateUnlock(&h.Gate);
}

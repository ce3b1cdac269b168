// A strip worker: takes jobs in order, reads each strip's bytes with
// positional reads into its own input buffer and decodes them with its own
// record into the job's slot, up to the bytes the call needs from it.
#include <cstring>

#include "core/status.h"
#include "read/strip_session.h"

namespace {

struct StripBytes {
    uint64_t At;    // the next compressed byte's offset in the file
    uint64_t Left;  // bytes of the strip from there, cut at the file's end
};

// The strip's bytes as the serial read sees them: its byte count, cut where
// the file ends.
StripBytes BytesOfStrip(const StripSession& s, uint64_t strip) {
    const uint64_t at = s.Offsets[strip];
    const uint64_t count = s.ByteCounts[strip];
    const uint64_t inFile = at < s.FileLength ? s.FileLength - at : 0;
    return StripBytes{at, count < inFile ? count : inFile};
}

// Decodes need bytes of the strip into out; true when all of them came with
// no failure. Anything else (a damaged or ended stream, bytes that end, a
// read refused or short, a stop) is false: the caller then decodes the strip
// itself, and its read says what happened.
bool DecodeStrip(StripWorker& w, uint64_t strip, uint8_t* out, uint32_t need) {
    StripSession& s = *w.Session;
    StripBytes bytes = BytesOfStrip(s, strip);
    s.Codec->Reset(w.Record);
    uint32_t have = 0, used = 0, produced = 0;
    while (produced < need) {
        if (s.Stop.load(std::memory_order_relaxed) != 0) return false;
        const CodecStep step = s.Codec->Step(w.Record, ByteSpan{w.Input + used, have - used},
                                             OutSpan{out + produced, need - produced});
        used += static_cast<uint32_t>(step.Consumed);
        produced += static_cast<uint32_t>(step.Produced);
        if (step.Status != StatusOk) return false;
        if (produced == need) break;
        if (step.Ended) return false;
        if (step.Consumed != 0 || step.Produced != 0) continue;
        // The decoder wants more input than it was given.
        if (used < have || bytes.Left == 0) return false;
        const uint32_t want = bytes.Left < s.InputBytes ? static_cast<uint32_t>(bytes.Left) : s.InputBytes;
        uint32_t got = 0;
        if (!FileReadShared(s.File, bytes.At, w.Input, want, &got) || got != want) return false;
        bytes.At += want;
        bytes.Left -= want;
        have = want;
        used = 0;
    }
    return true;
}

// Takes the next job and waits until its slot is free; false when there is
// none or the session stops.
bool TakeJob(StripSession& s, uint32_t* job) {
    if (s.Stop.load() != 0) return false;
    const uint32_t j = s.NextJob.fetch_add(1);
    if (j >= s.JobCount) return false;
    *job = j;
    if (j < s.Released.load() + s.SlotCount) return true;
    OsGateLock(&s.Gate);
    s.WorkersWaiting.fetch_add(1);
    while (s.Stop.load() == 0 && j >= s.Released.load() + s.SlotCount) OsGateWait(&s.Gate, WakeSlotFree);
    s.WorkersWaiting.fetch_sub(1);
    OsGateUnlock(&s.Gate);
    return s.Stop.load() == 0;
}

// The job's bytes are in its slot: the caller is woken if it waits. The
// stores and loads are sequentially consistent, so that either the caller
// sees the job done or the worker sees the caller wait.
void PublishJob(StripSession& s, StripSlot& slot, uint32_t job) {
    slot.DoneJob.store(job);
    if (s.CallerWaits.load() == 0) return;
    OsGateLock(&s.Gate);
    OsGateWake(&s.Gate, WakeSlotDone);
    OsGateUnlock(&s.Gate);
}

}  // namespace

void DecodeJob(StripWorker& w, uint32_t job) {
    StripSession& s = *w.Session;
    StripSlot& slot = s.Slots[job % s.SlotCount];
    const uint64_t strip = JobStrip(s.Rows, job);
    const uint32_t need = static_cast<uint32_t>(JobNeedRows(s.Rows, strip) * s.Rows.RowBytes);
    slot.Clean = DecodeStrip(w, strip, slot.Bytes, need) ? 1 : 0;
    slot.Size = need;
    PublishJob(s, slot, job);
}

bool TakeJobNow(StripSession& s, uint32_t* job) {
    uint32_t next = s.NextJob.load();
    while (next < s.JobCount && next < s.Released.load() + s.SlotCount) {
        if (s.NextJob.compare_exchange_weak(next, next + 1)) {
            *job = next;
            return true;
        }
    }
    return false;
}

void RunStripWorker(void* arg) {
    StripWorker& w = *static_cast<StripWorker*>(arg);
    uint32_t job = 0;
    while (TakeJob(*w.Session, &job)) DecodeJob(w, job);
}

// The decoder row the calling thread reads strips through while workers run
// (read/strip_session.h): each strip that begins is matched with its job,
// and its bytes come out of the job's slot when the worker decoded all that
// the call needs cleanly; otherwise, and for any strip that is no job, they
// come from the codec's own row, which decodes the strip from the file as
// the serial read does. The strip input is opened and the codec's decoder
// reset for every strip either way, so the serial row can take over at any
// byte. A child forked from the progress callback has no workers: it reads
// every later strip serially.
#include "read/slot_strip_source.h"

#include <cstring>

#include "core/module_state.h"
#include "platform/worker_threads.h"
#include "read/bit_pieces.h"
#include "read/direct_rows.h"
#include "read/reader_state.h"
#include "read/strip_session.h"

namespace {

// Image rows before this one are delivered (every row is, at reduction 1,
// the only one at which rows are placed).
uint64_t DeliveredRows() { return static_cast<uint64_t>(Reader.DecodeRow); }

// A later job that no worker has begun, decoded by the caller rather than
// wait; false when there is none.
bool DecodeLaterJob(void* session) {
    StripSession& s = *static_cast<StripSession*>(session);
    uint32_t job = 0;
    if (!TakeJobNow(s, &job)) return false;
    DecodeJob(s.Helper, job);
    return true;
}

// Waits for job j's slot to be done (a job a worker has taken), decoding
// later jobs meanwhile while their slots are free. Workers held back by
// releases not yet woken for are woken before it sleeps: the job may wait
// for one of theirs.
StripSlot& AwaitJob(StripSession& s, uint32_t j) {
    StripSlot& slot = s.Slots[j % s.SlotCount];
    AwaitJobDone(s.Handoff, slot.DoneJob, j, DecodeLaterJob, &s);
    return slot;
}

// Passes the jobs the caller is done with that no worker still writes (those
// done, and those it took from the workers), in order: their slots may take
// the jobs SlotCount after them. Waiting workers are woken as the count
// passes each ReleaseBatch.
void AdvanceReleased(StripSession& s) {
    ReleaseConsumedJobs(s.Handoff, s.Slots, s.Stolen, s.SlotCount, s.ReleasedHere, s.ConsumedEnd);
}

// Job j may use its slot once the job SlotCount before it is released; the
// oldest job not released is then a worker's, and is waited for.
void AwaitRoomFor(StripSession& s, uint32_t j) {
    while (j >= s.ReleasedHere + s.SlotCount) {
        AwaitJob(s, s.ReleasedHere);
        AdvanceReleased(s);
    }
}

// The calling thread's place in the active plane's strips.
SlotCursor& CursorOf(StripSession& s) { return s.Cursors[Reader.Plane]; }

// The first byte of the current strip is asked for: from its job's slot
// when the job is done and clean (waited for when a worker has it), else
// serially; a job no worker has taken yet the caller takes from them and
// decodes itself. Jobs before it (passed over) are done with. With
// separate planes the planes' strips are matched in the order of jobs.
void DecideUse(StripSession& s) {
    SlotCursor& c = CursorOf(s);
    c.Use = SlotUse::Serial;
    // A forked child reads on alone: rows placed ahead of it go back first.
    if (s.Forked != 0) return RestoreAllHostRows(s, DeliveredRows());
    if (c.Strip == UINT32_MAX) return;
    const uint64_t current = JobOrderOf(s.Rows, c.Strip, Reader.Plane);
    while (s.CallerJob < s.JobCount) {
        const uint32_t j = s.CallerJob;
        const uint64_t order = JobOrderOf(s.Rows, JobStrip(s.Rows, j), JobPlane(s.Rows, j));
        if (order > current) return;
        AwaitRoomFor(s, j);
        s.CallerJob++;
        StripSlot& slot = s.Slots[j % s.SlotCount];
        bool done = slot.DoneJob.load() == j;
        uint32_t untaken = j;
        // Not taken at all, or only reserved in a worker's take that has not
        // begun it (a worker the system put aside, say): the caller's own.
        const bool stolen = !done && (s.Handoff.NextJob.compare_exchange_strong(untaken, j + 1) || ClaimJob(s, j));
        if (stolen) s.Stolen[j % s.SlotCount] = 1;
        if (order < current) {
            s.ConsumedEnd = s.CallerJob;
            AdvanceReleased(s);
            continue;
        }
        // A worker has it: its bytes come sooner than decoding them again.
        if (!done && !stolen) {
            AwaitJob(s, j);
            done = true;
        }
        if (!done) return;
        // The strip is read again from the file: as the host had it first.
        if (slot.Clean == 0) return RestoreHostRows(s, slot, DeliveredRows());
        c = SlotCursor{c.Strip, SlotUse::FromSlot, &slot, slot.Bytes, slot.Size, 0};
        return;
    }
}

// More bytes asked of the slot than the worker decoded, or a placed strip's
// bytes asked for other than as placed rows: the serial row goes on from
// here, decoding the bytes taken so far again and dropping them, into rows
// that are as the host had them.
bool LeaveSlot(StripSession& s) {
    SlotCursor& c = CursorOf(s);
    c.Use = SlotUse::Serial;
    if (s.Host.Bits != nullptr) RestoreHostRows(s, *c.Current, DeliveredRows());
    return s.Serial->Bytes(nullptr, c.Taken);
}

bool SlotByte(uint32_t* byte) {
    uint8_t b = 0;
    if (!SlotStripBytes(&b, 1)) return false;
    *byte = b;
    return true;
}

}  // namespace

void SlotStripBegins(uint32_t strip) {
    StripSession& s = StripWork;
    s.ConsumedEnd = s.CallerJob;
    // Only the progress callback can fork the calling thread's process: the
    // system is asked once a strip, and only where there is a callback.
    if (s.Forked == 0 && StoredProgress != nullptr) s.Forked = WorkerProcess() != s.Process ? 1 : 0;
    if (s.Forked == 0) AdvanceReleased(s);
    s.Serial->StripBegins(strip);
    SlotCursor& c = CursorOf(s);
    c.Strip = strip > 0 ? strip - 1 : UINT32_MAX;
    c.Use = SlotUse::Undecided;
}

bool SlotStripBytes(uint8_t* dst, uint32_t n) {
    StripSession& s = StripWork;
    SlotCursor& c = CursorOf(s);
    if (c.Use == SlotUse::Undecided) DecideUse(s);
    if (c.Use == SlotUse::Serial) return s.Serial->Bytes(dst, n);
    if (n == 0) return true;
    // Nothing more once the call has failed, as on the serial row.
    if (StatusCode != StatusOk) return false;
    // A placed strip's bytes are in the host's rows, not the slot: only
    // dropped ones are passed over here.
    if (n > c.Left || (dst != nullptr && s.Host.Bits != nullptr)) return LeaveSlot(s) && s.Serial->Bytes(dst, n);
    if (dst != nullptr) std::memcpy(dst, c.Data, n);
    c.Data += n;
    c.Left -= n;
    c.Taken += n;
    return true;
}

bool SlotRowPlaced(const uint8_t* row) {
    StripSession& s = StripWork;
    SlotCursor& c = CursorOf(s);
    if (c.Use == SlotUse::Undecided) DecideUse(s);
    const uint64_t n = s.Rows.RowBytes;
    if (c.Use != SlotUse::FromSlot || StatusCode != StatusOk || c.Left < n || row != HostRowAt(s, DeliveredRows())) {
        return false;
    }
    c.Left -= static_cast<uint32_t>(n);
    c.Taken += static_cast<uint32_t>(n);
    return true;
}

uint32_t SlotStripBits(uint32_t n) {
    StripSession& s = StripWork;
    if (CursorOf(s).Use == SlotUse::Undecided) DecideUse(s);
    if (CursorOf(s).Use == SlotUse::Serial) return s.Serial->Bits(n);
    DecodedBitsRecord& bits = Reader.Decoded;
    return TakeBitPieces(bits.PendingBits, bits.PendingBitCount, n, SlotByte);
}

bool SlotStripRestore(const DecoderCheckpoint& note, uint32_t strip, uint32_t rowsAbove) {
    SlotCursor& c = CursorOf(StripWork);
    if (c.Use == SlotUse::FromSlot && StripWork.Host.Bits != nullptr) {
        RestoreHostRows(StripWork, *c.Current, DeliveredRows());
    }
    c.Use = SlotUse::Serial;
    return StripWork.Serial->Restore(note, strip, rowsAbove);
}

void SlotStripRowsDone() {
    if (CursorOf(StripWork).Use != SlotUse::FromSlot) StripWork.Serial->StripRowsDone();
}

void SlotStripsRunAhead() {
    StripSession& s = StripWork;
    const uint32_t end = s.ReleasedHere + s.SlotCount < s.JobCount ? s.ReleasedHere + s.SlotCount : s.JobCount;
    for (uint32_t j = s.CallerJob; j < end; j++) AwaitJob(s, j);
}

void SlotStripsEnd() {
    for (SlotCursor& c : StripWork.Cursors) c.Use = SlotUse::Serial;
}

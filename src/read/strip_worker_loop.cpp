// A strip worker: takes jobs in order, reads each strip's bytes with
// positional reads into its own input buffer and decodes them with its own
// record, up to the bytes the call needs from it: into the job's slot, or
// where the rows are plain copies, straight into the host's bitmap
// (read/direct_rows.h).
#include <cstring>

#include "core/status.h"
#include "read/direct_rows.h"
#include "read/fill_order.h"
#include "read/strip_session.h"
#include "read/strip_workers.h"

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

struct StripInput {
    StripBytes Bytes;
    uint32_t Have;  // bytes in the worker's input
    uint32_t Used;  // of them, those the decoder took
    uint8_t Ended;  // the stream's end came
};

// The strip's bytes, from what the worker's input holds already where the
// strip begins there.
StripInput OpenStripInput(const StripWorker& w, uint64_t strip) {
    StripInput in{BytesOfStrip(*w.Session, strip), 0, 0, 0};
    const uint64_t at = in.Bytes.At;
    if (at < w.InputAt || at - w.InputAt >= w.InputFill) return in;
    in.Used = static_cast<uint32_t>(at - w.InputAt);
    const uint32_t held = w.InputFill - in.Used;
    const uint32_t taken = in.Bytes.Left < held ? static_cast<uint32_t>(in.Bytes.Left) : held;
    in.Have = in.Used + taken;
    in.Bytes.At += taken;
    in.Bytes.Left -= taken;
    return in;
}

// The worker's input once it is used up: the strip's next bytes (and the
// file's after them, up to ReadEnd, for the next strips of its take); false
// when none are left or the read fails or comes up short of the strip's.
bool RefillInput(StripWorker& w, StripInput& in) {
    const StripSession& s = *w.Session;
    if (in.Used < in.Have || in.Bytes.Left == 0) return false;
    const uint32_t want = in.Bytes.Left < s.InputBytes ? static_cast<uint32_t>(in.Bytes.Left) : s.InputBytes;
    uint32_t ask = want;
    if (w.ReadEnd > in.Bytes.At + want) {
        const uint64_t ahead = w.ReadEnd - in.Bytes.At;
        ask = ahead < s.InputBytes ? static_cast<uint32_t>(ahead) : s.InputBytes;
    }
    uint32_t got = 0;
    w.InputFill = 0;
    if (!FileReadShared(s.File, in.Bytes.At, w.Input, ask, &got) || got < want) return false;
    if (s.ReverseBits != 0) ReverseBitsOfBytes(w.Input, got);
    w.InputAt = in.Bytes.At;
    w.InputFill = got;
    in.Bytes.At += want;
    in.Bytes.Left -= want;
    in.Have = want;
    in.Used = 0;
    return true;
}

// After the strip's last row, the decoder stepped over the rest of its bytes
// with no room for output, as the serial read does then: true when that
// finds the stream's end, output still due (more data than the rows) or no
// more bytes, none of which fails the serial read; false on a failure (a
// checksum that differs, a damaged stream, a read refused) or a stop: the
// caller then decodes the strip itself and meets any failure there.
bool FinishStrip(StripWorker& w, StripInput& in) {
    StripSession& s = *w.Session;
    uint8_t none = 0;
    for (;;) {
        if (in.Used == in.Have) {
            if (in.Bytes.Left == 0) return true;
            if (s.Handoff.Stop.load(std::memory_order_relaxed) != 0 || !RefillInput(w, in)) return false;
            continue;
        }
        const CodecStep step =
            s.Codec->Step(w.Record, ByteSpan{w.Input + in.Used, in.Have - in.Used}, OutSpan{&none, 0});
        in.Used += static_cast<uint32_t>(step.Consumed);
        if (step.Status != StatusOk) return false;
        if (step.Ended || step.Consumed == 0) return true;
    }
}

// Decodes the strip's next n bytes into out; false unless all of them came
// with no failure (a damaged or ended stream, bytes that end, a read refused
// or short, a stop).
bool DecodeInto(StripWorker& w, StripInput& in, uint8_t* out, uint32_t n) {
    StripSession& s = *w.Session;
    uint32_t produced = 0;
    while (produced < n) {
        if (in.Ended != 0 || s.Handoff.Stop.load(std::memory_order_relaxed) != 0) return false;
        const CodecStep step = s.Codec->Step(w.Record, ByteSpan{w.Input + in.Used, in.Have - in.Used},
                                             OutSpan{out + produced, n - produced});
        in.Used += static_cast<uint32_t>(step.Consumed);
        produced += static_cast<uint32_t>(step.Produced);
        if (step.Status != StatusOk) return false;
        in.Ended = step.Ended;
        if (step.Consumed != 0 || step.Produced != 0) continue;
        // The decoder wants more input than it was given.
        if (!RefillInput(w, in)) return false;
    }
    return true;
}

// Where the job ends the strip and the codec reads on to the stream's end,
// that finish (a stream that ended with the rows leaves nothing for it).
bool FinishJobStrip(StripWorker& w, StripInput& in, uint64_t strip) {
    const StripSession& s = *w.Session;
    if (s.Codec->ReadsEnd == 0 || in.Ended != 0 || !JobEndsStrip(s.Rows, strip)) return true;
    return FinishStrip(w, in);
}

// Decodes need bytes of the strip (tableStrip in the tables) into out; true
// when all of them came with no failure, and the strip's finish failed
// nothing either. Anything else is false: the caller then decodes the strip
// itself, and its read says what happened.
bool DecodeStrip(StripWorker& w, uint64_t tableStrip, uint64_t strip, uint8_t* out, uint32_t need) {
    StripSession& s = *w.Session;
    StripInput in = OpenStripInput(w, tableStrip);
    s.Codec->Reset(w.Record);
    return DecodeInto(w, in, out, need) && FinishJobStrip(w, in, strip);
}

// The same for rows that go straight into the host's bitmap: the host's
// bytes of the rows the call delivers are kept first, the rows above the
// call's first (a window that starts inside the strip) are decoded and
// dropped, and each delivered row is finished where it lies.
bool PlaceStrip(StripWorker& w, StripSlot& slot, uint32_t job, uint64_t strip, uint64_t needRows) {
    StripSession& s = *w.Session;
    const uint64_t top = strip * s.Rows.RowsPerChunk;
    const uint64_t end = top + needRows;
    const uint64_t first = top > s.Rows.First ? top : s.Rows.First;
    KeepHostRows(s, slot, job, first, end);
    StripInput in = OpenStripInput(w, strip);
    s.Codec->Reset(w.Record);
    const uint32_t rowBytes = static_cast<uint32_t>(s.Rows.RowBytes);
    for (uint64_t row = top; row < end; row++) {
        uint8_t* out = row < first ? DroppedRowOf(s, slot) : HostRowAt(s, row);
        if (!DecodeInto(w, in, out, rowBytes)) return false;
        if (row >= first) FinishHostRow(s, out);
    }
    return FinishJobStrip(w, in, strip);
}

// Takes the next jobs, JobsPerTake of them (fewer at the end); false when
// there are none or the session stops.
bool TakeJob(StripSession& s, uint32_t* job, uint32_t* count) {
    if (s.Handoff.Stop.load() != 0) return false;
    const uint32_t j = s.Handoff.NextJob.fetch_add(s.JobsPerTake);
    if (j >= s.JobCount) return false;
    *job = j;
    *count = s.JobCount - j < s.JobsPerTake ? s.JobCount - j : s.JobsPerTake;
    return true;
}

// Waits until job j's slot is free; false when the session stops.
bool AwaitSlot(StripSession& s, uint32_t j) { return AwaitFreeSlot(s.Handoff, s.SlotCount, j, s.Handoff.Spins); }

// Where the strips of the take lie one after another in the file, a read
// may run on to the last one's end.
uint64_t ReadEndOfTake(const StripSession& s, uint32_t job, uint32_t count) {
    uint64_t end = 0;
    for (uint32_t k = 0; k < count; k++) {
        const StripBytes b = BytesOfStrip(s, JobTableStrip(s.Rows, job + k));
        if (k > 0 && b.At != end) return 0;
        end = b.At + b.Left;
    }
    return count > 1 ? end : 0;
}

// The job's bytes are in its slot: the caller is woken if it waits. The
// stores and loads are sequentially consistent, so that either the caller
// sees the job done or the worker sees the caller wait.
void PublishJob(StripSession& s, StripSlot& slot, uint32_t job) { PublishJobDone(s.Handoff, slot.DoneJob, job); }

}  // namespace

void DecodeJob(StripWorker& w, uint32_t job) {
    StripSession& s = *w.Session;
    StripSlot& slot = s.Slots[job % s.SlotCount];
    const uint64_t strip = JobStrip(s.Rows, job);
    const uint64_t needRows = JobNeedRows(s.Rows, strip);
    const uint32_t need = static_cast<uint32_t>(needRows * s.Rows.RowBytes);
    // Rows are placed only with contiguous samples, where a strip's place in
    // the tables is its own.
    const bool clean = s.Host.Bits != nullptr ? PlaceStrip(w, slot, job, strip, needRows)
                                              : DecodeStrip(w, JobTableStrip(s.Rows, job), strip, slot.Bytes, need);
    slot.Clean = clean ? 1 : 0;
    slot.Size = need;
    PublishJob(s, slot, job);
}

bool TakeJobNow(StripSession& s, uint32_t* job) {
    uint32_t next = s.Handoff.NextJob.load();
    while (next < s.JobCount && next < s.Handoff.Released.load() + s.SlotCount) {
        if (s.Handoff.NextJob.compare_exchange_weak(next, next + 1)) {
            *job = next;
            return ClaimJob(s, next);
        }
    }
    return false;
}

// Jobs only ever grow in a slot (its job's SlotCount later take it next),
// and there are fewer than 2^31 of them.
bool ClaimJob(StripSession& s, uint32_t j) {
    std::atomic<uint32_t>& claimed = s.Slots[j % s.SlotCount].ClaimedJob;
    uint32_t c = claimed.load();
    while (c == UINT32_MAX || c < j) {
        if (claimed.compare_exchange_weak(c, j)) return true;
    }
    return false;
}

namespace {

// Test seam's 3: the first worker begins no job of its takes before the
// caller is done with it, so the caller takes every one of them itself
// while that worker holds them reserved. Set before the workers start;
// elsewhere a constant that folds away.
void HoldForTest(const StripWorker& w, const StripSession& s, uint32_t j) {
    if (StripWorkersSwitch != 3 || &w != &s.Workers[0]) return;
    while (s.Handoff.Stop.load() == 0 && s.Handoff.Released.load() <= j) OsSpinPause();
}

}  // namespace

void RunStripWorker(void* arg) {
    StripWorker& w = *static_cast<StripWorker*>(arg);
    StripSession& s = *w.Session;
    uint32_t job = 0, count = 0;
    while (TakeJob(s, &job, &count)) {
        w.ReadEnd = ReadEndOfTake(s, job, count);
        for (uint32_t k = 0; k < count; k++) {
            if (!AwaitSlot(s, job + k)) return;
            HoldForTest(w, s, job + k);
            // The caller took it meanwhile (it needed it, and no one had begun it).
            if (ClaimJob(s, job + k)) DecodeJob(w, job + k);
        }
    }
}

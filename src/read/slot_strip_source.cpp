// The decoder row the calling thread reads strips through while workers run
// (read/strip_session.h): each strip that begins is matched with its job,
// and its bytes come out of the job's slot when the worker decoded all that
// the call needs cleanly; otherwise, and for any strip that is no job, they
// come from the codec's own row, which decodes the strip from the file as
// the serial read does. The strip input is opened and the codec's decoder
// reset for every strip either way, so the serial row can take over at any
// byte.
#include "read/slot_strip_source.h"

#include <cstring>

#include "core/module_state.h"
#include "read/bit_pieces.h"
#include "read/reader_state.h"
#include "read/strip_session.h"

namespace {

// Waits for job j's slot to be Done; called with the gate held.
StripSlot& AwaitJob(StripSession& s, uint32_t j) {
    StripSlot& slot = s.Slots[j % s.SlotCount];
    while (!(slot.Job == j && slot.Done != 0)) OsGateWait(&s.Gate, WakeSlotDone);
    return slot;
}

// The caller is done with job j (the jobs before it released already):
// its slot may take the job SlotCount after it.
void ReleaseJob(StripSession& s, uint32_t j) {
    OsGateLock(&s.Gate);
    s.Released = j + 1;
    OsGateWake(&s.Gate, WakeSlotFree);
    OsGateUnlock(&s.Gate);
}

// The first byte of the current strip is asked for: from its job's slot, or
// serially. Jobs of strips before it (a strip the delivery passed over) are
// waited for and released, so that jobs are always released in order.
void DecideUse(StripSession& s) {
    s.Use = SlotUse::Serial;
    while (s.Strip != UINT32_MAX && s.CallerJob < s.JobCount) {
        const uint64_t strip = JobStrip(s.Rows, s.CallerJob);
        if (strip > s.Strip) return;
        const uint32_t j = s.CallerJob++;
        OsGateLock(&s.Gate);
        const StripSlot& slot = AwaitJob(s, j);
        const bool clean = slot.Clean != 0;
        OsGateUnlock(&s.Gate);
        if (strip < s.Strip) {
            ReleaseJob(s, j);
            continue;
        }
        s.HeldJob = j;
        s.Holding = 1;
        if (!clean) return;
        s.Use = SlotUse::FromSlot;
        s.Data = slot.Bytes;
        s.Left = slot.Size;
        s.Taken = 0;
        return;
    }
}

// More bytes asked of the slot than the worker decoded: the serial row goes
// on from here, decoding the bytes taken so far again and dropping them.
bool LeaveSlot(StripSession& s) {
    s.Use = SlotUse::Serial;
    return s.Serial->Bytes(nullptr, s.Taken);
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
    if (s.Holding != 0) {
        s.Holding = 0;
        ReleaseJob(s, s.HeldJob);
    }
    s.Serial->StripBegins(strip);
    s.Strip = strip > 0 ? strip - 1 : UINT32_MAX;
    s.Use = SlotUse::Undecided;
}

bool SlotStripBytes(uint8_t* dst, uint32_t n) {
    StripSession& s = StripWork;
    if (s.Use == SlotUse::Undecided) DecideUse(s);
    if (s.Use == SlotUse::Serial) return s.Serial->Bytes(dst, n);
    if (n == 0) return true;
    // Nothing more once the call has failed, as on the serial row.
    if (StatusCode != StatusOk) return false;
    if (n > s.Left) return LeaveSlot(s) && s.Serial->Bytes(dst, n);
    if (dst != nullptr) std::memcpy(dst, s.Data, n);
    s.Data += n;
    s.Left -= n;
    s.Taken += n;
    return true;
}

uint32_t SlotStripBits(uint32_t n) {
    StripSession& s = StripWork;
    if (s.Use == SlotUse::Undecided) DecideUse(s);
    if (s.Use == SlotUse::Serial) return s.Serial->Bits(n);
    DecodedBitsRecord& bits = Reader.Decoded;
    return TakeBitPieces(bits.PendingBits, bits.PendingBitCount, n, SlotByte);
}

bool SlotStripRestore(const DecoderCheckpoint& note, uint32_t strip, uint32_t rowsAbove) {
    StripWork.Use = SlotUse::Serial;
    return StripWork.Serial->Restore(note, strip, rowsAbove);
}

void SlotStripsEnd() {
    StripSession& s = StripWork;
    if (s.Holding != 0) {
        s.Holding = 0;
        ReleaseJob(s, s.HeldJob);
    }
    s.Use = SlotUse::Serial;
}

#include "read/direct_rows.h"

#include <cstring>

#include "read/row_placement.h"
#include "read/strip_session.h"

namespace {

constexpr uint64_t RoundUp64(uint64_t n) { return (n + 63) / 64 * 64; }

}  // namespace

uint8_t* HostRowAt(const StripSession& s, uint64_t row) {
    const HostRows& h = s.Host;
    return h.Bits + (h.FirstOffset - static_cast<int64_t>((row - s.Rows.First) * h.Stride));
}

uint8_t* KeptRowsOf(const StripSession&, const StripSlot& slot) { return slot.Bytes; }

// Rows are dropped only above the call's first row, in the strip that holds
// it: its kept rows leave at least the slot's last row free.
uint8_t* DroppedRowOf(const StripSession& s, const StripSlot& slot) {
    return slot.Bytes + (s.Rows.RowsPerChunk - 1) * s.Host.Stride;
}

uint64_t DirectSlotBytes(uint64_t rowsPerChunk, uint32_t stride) { return RoundUp64(rowsPerChunk * stride); }

void KeepHostRows(const StripSession& s, StripSlot& slot, uint32_t job, uint64_t first, uint64_t end) {
    // The bytes kept for an earlier job are about to go: it is delivered.
    slot.KeptJob.store(UINT32_MAX, std::memory_order_relaxed);
    uint8_t* kept = KeptRowsOf(s, slot);
    const uint32_t stride = s.Host.Stride;
    for (uint64_t row = first; row < end; row++, kept += stride) std::memcpy(kept, HostRowAt(s, row), stride);
    slot.KeptFirst = first;
    slot.KeptEnd = end;
    slot.KeptJob.store(job, std::memory_order_release);
}

void FinishHostRow(const StripSession& s, uint8_t* row) {
    const HostRows& h = s.Host;
    SettleRowBytes(row, h.Pixels, h.PixelBits, h.Stride);
}

void RestoreHostRows(const StripSession& s, StripSlot& slot, uint64_t from) {
    if (slot.KeptJob.load(std::memory_order_acquire) == UINT32_MAX) return;
    const uint32_t stride = s.Host.Stride;
    const uint64_t first = from > slot.KeptFirst ? from : slot.KeptFirst;
    const uint8_t* kept = KeptRowsOf(s, slot) + (first - slot.KeptFirst) * stride;
    for (uint64_t row = first; row < slot.KeptEnd; row++, kept += stride) std::memcpy(HostRowAt(s, row), kept, stride);
    slot.KeptJob.store(UINT32_MAX, std::memory_order_relaxed);
}

void RestoreAllHostRows(StripSession& s, uint64_t from) {
    if (s.Host.Bits == nullptr) return;
    for (uint32_t i = 0; i < s.SlotCount; i++) RestoreHostRows(s, s.Slots[i], from);
}

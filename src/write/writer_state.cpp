#include "write/writer_state.h"

#include <cstring>

#include "core/module_state.h"
#include "platform/memory.h"

WriterState Writer;
uint8_t HeaderTemplate[HeaderSize] = {'I', 'I', 42, 0, 0, 0, 0, 0};

namespace {

// Moves the list into a block of twice the room (the first block when there
// is none); false when the block cannot be had, the list unchanged.
bool GrowStripList() {
    WriterState& w = Writer;
    // Past these no block size fits 32 bits: the list stays as it is.
    constexpr uint32_t LargestCapacity = UINT32_MAX / sizeof(StripEntry);
    if (w.StripCapacity > LargestCapacity / 2) return false;
    uint32_t capacity = w.StripCapacity == 0 ? FirstStripCapacity : 2 * w.StripCapacity;
    StripEntry* grown = static_cast<StripEntry*>(MemAlloc(capacity * static_cast<uint32_t>(sizeof(StripEntry))));
    if (grown == nullptr) return false;
    if (w.Strips != nullptr) std::memcpy(grown, w.Strips, w.Description.StripCount * sizeof(StripEntry));
    MemFree(w.Strips);
    w.Strips = grown;
    w.StripCapacity = capacity;
    return true;
}

}  // namespace

void RecordStrip(uint64_t fileOffset, uint32_t byteCount) {
    WriterState& w = Writer;
    if (w.Description.StripCount == w.StripCapacity && !GrowStripList()) {
        Fail(StatusNoMemory);
        return;
    }
    w.Strips[w.Description.StripCount] = {fileOffset, byteCount};
    w.Description.StripCount++;
}

void ReleaseStripList() {
    MemFree(Writer.Strips);
    Writer.Strips = nullptr;
    Writer.StripCapacity = 0;
}

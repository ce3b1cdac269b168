// The entries whose values fill allocated tables: the strip tables and the
// colour map. They belong to the reader until the read ends.
#include "api/module_state.h"
#include "platform/memory.h"
#include "read/entry_handler.h"
#include "read/entry_values.h"
#include "read/reader_state.h"
#include "read/set_once.h"

constexpr uint32_t MaxStrips = 16383;
constexpr uint32_t MaxColorMapSize = 768;

// All three tests are made; the last that fails decides the status.
void HandleStripTable(const uint8_t* entry, uint32_t count, uint32_t*& table) {
    ImageDescription& d = Reader.Description;
    uint8_t verdict = StatusOk;
    SetOnce<uint16_t>(d.StripCount, 0, count);
    if (StatusCode != StatusOk) verdict = StatusCode;
    if (count > MaxStrips) verdict = StatusUnsupported;
    if (table != nullptr) verdict = StatusFieldConflict;
    StatusCode = verdict;
    if (StatusCode != StatusOk) return;
    table = static_cast<uint32_t*>(MemAlloc(4 * count));
    if (table == nullptr) {
        Fail(StatusNoMemory);
        return;
    }
    for (uint32_t i = 0; i < count && StatusCode == StatusOk; i++) table[i] = NextEntryValue(entry);
}

void HandleColorMap(const uint8_t* entry, uint32_t count) {
    ImageDescription& d = Reader.Description;
    SetOnce<uint32_t>(d.ColorMapSize, 0, count);
    if (count % 3 != 0) Fail(StatusFieldConflict);
    if (StatusCode == StatusOk && count > MaxColorMapSize) Fail(StatusUnsupported);
    if (StatusCode != StatusOk) return;
    // A repeated colour map replaces the first; its table must not leak.
    MemFree(d.ColorMap);
    d.ColorMap = static_cast<uint8_t*>(MemAlloc(count));
    if (d.ColorMap == nullptr) {
        Fail(StatusNoMemory);
        return;
    }
    for (uint32_t i = 0; i < count && StatusCode == StatusOk; i++) {
        d.ColorMap[i] = static_cast<uint8_t>(NextEntryValue(entry) / 256);
    }
}

// The entries whose values fill allocated tables: the strip tables and the
// colour map. They belong to the reader until the read ends.
#include <cstring>

#include "core/module_state.h"
#include "platform/memory.h"
#include "read/entry_handler.h"
#include "read/entry_values.h"
#include "read/reader_state.h"
#include "read/set_once.h"

namespace {

constexpr uint32_t MaxColorMapSize = 768;
// Each value of a strip table that does not fit its entry takes at least a
// SHORT's two bytes of the file, so a longer table cannot be in it.
constexpr uint32_t SmallestStripValue = 2;

// A table of count 64-bit values, or null when it cannot be had (its size
// past 32 bits included).
uint64_t* AllocateTable(uint32_t count) {
    uint64_t bytes = static_cast<uint64_t>(count) * sizeof(uint64_t);
    return bytes > UINT32_MAX ? nullptr : static_cast<uint64_t*>(MemAlloc(static_cast<uint32_t>(bytes)));
}

}  // namespace

// All three tests are made; the last that fails decides the status (the
// status is clear on entry).
void HandleStripTable(const uint8_t* entry, uint32_t count, uint64_t*& table) {
    ImageDescription& d = Reader.Description;
    uint8_t verdict = StatusOk;
    SetOnce<uint32_t>(d.StripCount, 0, count);
    if (StatusCode != StatusOk) verdict = StatusCode;
    if (count > Reader.FileLength / SmallestStripValue) verdict = StatusMalformed;
    if (table != nullptr) verdict = StatusFieldConflict;
    if (verdict != StatusOk) return Overrule(Outranks::LastStripTableTest, verdict);
    table = AllocateTable(count);
    if (table == nullptr) {
        Fail(StatusNoMemory);
        return;
    }
    for (uint32_t i = 0; i < count && StatusCode == StatusOk; i++) table[i] = NextSizeValue(entry);
}

// Every ColorMap entry is checked where it stands, so that it fails as
// fetching its values would; only the last one's values are fetched
// (FetchColorMap), since each replaces the one before. So directories that
// repeat the entry cost no more than the file's length.
void HandleColorMap(const uint8_t* entry, uint32_t count) {
    ImageDescription& d = Reader.Description;
    SetOnce<uint32_t>(d.ColorMapSize, 0, count);
    if (count % 3 != 0) Fail(StatusFieldConflict);
    if (StatusCode == StatusOk && count > MaxColorMapSize) Fail(StatusUnsupported);
    if (StatusCode == StatusOk) CheckEntryValues(entry);
    if (StatusCode != StatusOk) return;
    std::memcpy(Reader.ColorMapEntry, entry, EntrySize());
    Reader.ColorMapPending = 1;
}

void FetchColorMap() {
    ImageDescription& d = Reader.Description;
    if (!Reader.ColorMapPending || StatusCode != StatusOk) return;
    Reader.ColorMapPending = 0;
    Reader.ValueCursor = ValueCursorRecord{nullptr, 0};
    d.ColorMap = static_cast<uint8_t*>(MemAlloc(d.ColorMapSize));
    if (d.ColorMap == nullptr) {
        Fail(StatusNoMemory);
        return;
    }
    // Low bytes kept aside: a map whose values all lie below 256 was written
    // as 8-bit values, and is taken so (as libtiff does).
    uint8_t low[MaxColorMapSize];
    bool wide = false;
    const uint8_t* entry = Reader.ColorMapEntry;
    for (uint32_t i = 0; i < d.ColorMapSize && StatusCode == StatusOk; i++) {
        uint64_t v = NextEntryValue(entry);
        d.ColorMap[i] = static_cast<uint8_t>(v / 256);
        low[i] = static_cast<uint8_t>(v);
        wide = wide || v >= 256;
    }
    if (StatusCode == StatusOk && !wide) std::memcpy(d.ColorMap, low, d.ColorMapSize);
}

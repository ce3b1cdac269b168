// The tile fields: TileWidth and TileLength, each one value, and the two
// tile tables, whose counts must agree as the strip tables' do. A tile
// table has one 64-bit entry per tile, as the strip tables do.
#include "core/module_state.h"
#include "platform/memory.h"
#include "read/entry_handler.h"
#include "read/entry_values.h"
#include "read/reader_state.h"
#include "read/set_once.h"

namespace {

// Each value of a tile table that does not fit its entry takes at least a
// SHORT's two bytes of the file, so a longer table cannot be in it.
constexpr uint32_t SmallestTileValue = 2;

}  // namespace

void HandleTileSize(const uint8_t* entry, uint32_t count, uint32_t& field) {
    if (count != 1) return Fail(StatusMalformed);
    uint32_t v = NextEntryValue(entry);
    if (StatusCode != StatusOk) return;
    SetOnce<uint32_t>(field, 0, v);
}

void HandleTileTable(const uint8_t* entry, uint32_t count, uint64_t*& table) {
    ImageDescription& d = Reader.Description;
    SetOnce<uint32_t>(d.TileCount, 0, count);
    if (StatusCode != StatusOk) return;
    if (table != nullptr) return Fail(StatusFieldConflict);
    if (count > Reader.FileLength / SmallestTileValue) return Fail(StatusMalformed);
    uint64_t bytes = static_cast<uint64_t>(count) * sizeof(uint64_t);
    if (bytes > UINT32_MAX) return Fail(StatusMalformed);
    table = static_cast<uint64_t*>(MemAlloc(static_cast<uint32_t>(bytes)));
    if (table == nullptr) return Fail(StatusNoMemory);
    for (uint32_t i = 0; i < count && StatusCode == StatusOk; i++) table[i] = NextEntryValue(entry);
}

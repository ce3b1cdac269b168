// The entries recorded for layouts and kinds that the reader does not yet
// deliver: tiles, extra samples, sample formats. Files that hold them are
// refused by what else they lack or hold, as before these were recorded, so
// nothing in such an entry sets a status: one whose values cannot be had (a
// type not read, values past the end of the file, a negative size, a repeat)
// leaves its field as it was. Only faults of the system are reported: a
// table that cannot be allocated (status 3) or a read the file layer fails.
#include "core/module_state.h"
#include "platform/memory.h"
#include "read/entry_handler.h"
#include "read/entry_values.h"
#include "read/reader_state.h"
#include "tiff/tiff_codes.h"

namespace {

// Each table value that does not fit its entry takes at least two bytes of
// the file (a SHORT), so a longer table cannot be in it.
constexpr uint32_t SmallestTableValue = 2;

void RecordValues(const uint8_t* entry, uint32_t count, uint16_t* values) {
    uint32_t n = count < 4 ? count : 4;
    uint64_t v = 0;
    for (uint32_t i = 0; i < n && NextRecordedValue(entry, false, &v); i++) values[i] = static_cast<uint16_t>(v);
}

void RecordSize(const uint8_t* entry, uint32_t count, uint32_t& field) {
    uint64_t v = 0;
    if (count != 1 || !NextRecordedValue(entry, true, &v)) return;
    if (field == 0 && v <= UINT32_MAX) field = static_cast<uint32_t>(v);
}

void RecordTileTable(const uint8_t* entry, uint32_t count, uint64_t*& table) {
    ImageDescription& d = Reader.Description;
    if (table != nullptr || count == 0 || count > Reader.FileLength / SmallestTableValue) return;
    if (d.TileCount != 0 && d.TileCount != count) return;
    uint64_t bytes = static_cast<uint64_t>(count) * sizeof(uint64_t);
    if (bytes > UINT32_MAX) return;
    table = static_cast<uint64_t*>(MemAlloc(static_cast<uint32_t>(bytes)));
    if (table == nullptr) return Fail(StatusNoMemory);
    d.TileCount = count;
    uint64_t v = 0;
    for (uint32_t i = 0; i < count && StatusCode == StatusOk; i++) table[i] = NextRecordedValue(entry, true, &v) ? v : 0;
}

bool IsSizeTag(uint16_t tag) { return tag >= TagTileWidth && tag <= TagTileByteCounts; }

}  // namespace

void RecordEntry(uint16_t tag, const uint8_t* entry, uint32_t count) {
    if (EntryValuesReadable(entry, IsSizeTag(tag)) != StatusOk) return;
    ImageDescription& d = Reader.Description;
    switch (tag) {
        case TagTileWidth: return RecordSize(entry, count, d.TileWidth);
        case TagTileLength: return RecordSize(entry, count, d.TileLength);
        case TagTileOffsets: return RecordTileTable(entry, count, d.TileOffsets);
        case TagTileByteCounts: return RecordTileTable(entry, count, d.TileByteCounts);
        case TagExtraSamples:
            d.ExtraSampleCount = count;
            return RecordValues(entry, count, d.ExtraSamples);
        default: return RecordValues(entry, count, d.SampleFormat);
    }
}

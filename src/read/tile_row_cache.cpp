#include "read/tile_row_cache.h"

#include "core/module_state.h"
#include "platform/memory.h"
#include "read/reader_state.h"

uint8_t* TileCacheRows(uint32_t size) {
    TileRowCache& c = Reader.TileCache;
    c.Held = 0;
    if (c.Rows != nullptr && c.Size >= size) return c.Rows;
    ReleaseTileCache();
    c.Rows = static_cast<uint8_t*>(MemAlloc(size));
    if (c.Rows == nullptr) {
        Fail(StatusNoMemory);
        return nullptr;
    }
    c.Size = size;
    return c.Rows;
}

void ReleaseTileCache() {
    TileRowCache& c = Reader.TileCache;
    MemFree(c.Rows);
    c = TileRowCache{};
}

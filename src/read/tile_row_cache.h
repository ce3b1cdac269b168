// One row of tiles decoded into bitmap rows and held between the calls of a
// band read, for bands that end inside a row of tiles: the next band takes
// its rows from here instead of decoding those tiles again. Held only up to
// TileRowCacheBudget; a row of tiles larger than that is decoded again by
// each band that needs it, each tile as far as that band's last row.
#pragma once
#include <cstdint>

// Test seam: test builds (VORTIFF_TEST_HOOKS) can lower the budget, so that
// tests can hold the decoding again against the cache on small files;
// elsewhere it is a constant that folds away.
#ifdef VORTIFF_TEST_HOOKS
extern uint64_t TileRowCacheBudget;
#else
constexpr uint64_t TileRowCacheBudget = 64ull << 20;  // 64 MiB
#endif

struct TileRowCache {
    uint8_t* Rows;     // bitmap rows of the row of tiles, top down; null while none is held
    uint32_t Size;     // bytes allocated
    uint32_t TileRow;  // which row of tiles the rows are
    uint8_t Held;      // Rows hold TileRow's pixels
};

// Rows of size bytes, kept from an earlier call when large enough (not
// holding any row of tiles then); null, with status 3, when they cannot be had.
uint8_t* TileCacheRows(uint32_t size);
void ReleaseTileCache();

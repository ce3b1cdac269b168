// Rows of one row of tiles decoded into bitmap rows and held between the
// calls of a band read, for bands that end inside a row of tiles: the next
// band takes its rows from here instead of decoding those tiles again. It
// holds the whole row of tiles, or of a row larger than TileRowCacheBudget
// as many rows as that allows, from a band on in the direction the bands
// go; the rows past them are decoded again, each tile from its start, when
// a band reaches them. A band larger than the budget decodes its rows of
// each tile straight into the host's rows.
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
    uint8_t* Rows;      // bitmap rows, top down; null while none is allocated
    uint32_t Size;      // bytes allocated
    uint32_t TileRow;   // which row of tiles the rows are of
    uint32_t FirstRow;  // the image row of the first held row
    uint32_t RowCount;  // rows held
    uint8_t Held;       // Rows hold TileRow's pixels
};

// Rows of size bytes, kept from an earlier call when large enough (not
// holding any row of tiles then); null, with status 3, when they cannot be had.
uint8_t* TileCacheRows(uint32_t size);
void ReleaseTileCache();

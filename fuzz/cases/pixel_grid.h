// Test images as a grid of pixel values, and their bitmap rows: 1-, 4- and
// 8-bit indices packed from the most significant bit, 24 and 32 bits as
// bytes in memory order. The round-trip case builds both what it stores
// and what each read must give from one grid.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct PixelGrid {
    uint32_t BitCount = 8;
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint32_t> Values;  // row after row from the top

    uint32_t At(uint32_t x, uint32_t y) const { return Values[static_cast<size_t>(y) * Width + x]; }
};

// Columns and rows first..last (inclusive) every step-th, as a grid of its own.
PixelGrid CutGrid(const PixelGrid& grid, uint32_t firstColumn, uint32_t lastColumn, uint32_t firstRow,
                  uint32_t lastRow, uint32_t step);
// Rows first to first + count - 1 of the grid as a bottom-up bitmap; pad
// bits and bytes hold pad (0 for what a reader delivers).
std::vector<uint8_t> BitmapOfRows(const PixelGrid& grid, uint32_t first, uint32_t count, uint8_t pad);

#include "pixel_grid.h"

#include "case_checks.h"

PixelGrid CutGrid(const PixelGrid& grid, uint32_t firstColumn, uint32_t lastColumn, uint32_t firstRow,
                  uint32_t lastRow, uint32_t step) {
    PixelGrid cut;
    cut.BitCount = grid.BitCount;
    for (uint32_t y = firstRow; y <= lastRow; y += step) {
        cut.Height++;
        for (uint32_t x = firstColumn; x <= lastColumn; x += step) cut.Values.push_back(grid.At(x, y));
    }
    cut.Width = cut.Height > 0 ? static_cast<uint32_t>(cut.Values.size() / cut.Height) : 0;
    return cut;
}

namespace {

void PackRow(const PixelGrid& grid, uint32_t y, uint8_t* row, size_t stride, uint8_t pad) {
    for (size_t i = 0; i < stride; i++) row[i] = pad;
    uint32_t bits = grid.BitCount;
    if (bits >= 24) {
        for (uint32_t x = 0; x < grid.Width; x++) {
            for (uint32_t b = 0; b < bits / 8; b++) row[x * (bits / 8) + b] = static_cast<uint8_t>(grid.At(x, y) >> (8 * b));
        }
        return;
    }
    size_t used = (static_cast<size_t>(grid.Width) * bits + 7) / 8;
    for (size_t i = 0; i < used; i++) row[i] = 0;
    for (uint32_t x = 0; x < grid.Width; x++) {
        size_t bit = static_cast<size_t>(x) * bits;
        row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | grid.At(x, y) << (8 - bits - bit % 8));
    }
    // Bits past the last pixel in its byte are padding too.
    uint32_t tail = static_cast<uint32_t>((static_cast<size_t>(grid.Width) * bits) % 8);
    if (tail != 0) row[used - 1] = static_cast<uint8_t>(row[used - 1] | (pad & (0xFF >> tail)));
}

}  // namespace

std::vector<uint8_t> BitmapOfRows(const PixelGrid& grid, uint32_t first, uint32_t count, uint8_t pad) {
    size_t stride = static_cast<size_t>(BitmapRowStride(grid.BitCount, grid.Width));
    std::vector<uint8_t> bitmap(stride * count);
    for (uint32_t i = 0; i < count; i++) {
        // Bottom-up: the first row of the range is the last in memory.
        PackRow(grid, first + i, bitmap.data() + (count - 1 - i) * stride, stride, pad);
    }
    return bitmap;
}

// The demo's built-in test picture: gradients, shapes and text-like detail,
// drawn in any of the depths the library stores.
#pragma once
#include <cstdint>
#include <vector>

struct HostBitmap {
    std::vector<uint8_t> Header;  // info header and colour table, as the library exchanges them
    std::vector<uint8_t> Bits;    // bottom-up rows
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t BitCount = 0;
    uint32_t RowStride = 0;
};

// An empty bitmap of the given shape with a zeroed colour table.
HostBitmap MakeBitmap(int32_t width, int32_t height, uint16_t bitCount);

// The row y counted from the top of the image.
uint8_t* RowFromTop(HostBitmap* bitmap, int32_t y);
const uint8_t* RowFromTop(const HostBitmap& bitmap, int32_t y);

HostBitmap DrawTestPicture(uint16_t bitCount, int32_t width, int32_t height);

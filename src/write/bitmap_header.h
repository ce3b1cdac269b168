// The host's BITMAPINFOHEADER, decoded from its 40 bytes; the colour table
// follows at byte 40 whatever biSize says.
#pragma once
#include <cstdint>

constexpr uint32_t ColorTableOffset = 40;

struct BitmapHeader {
    int32_t Width;
    int32_t Height;
    uint16_t Planes;
    uint16_t BitCount;
    uint32_t Compression;
    uint32_t SizeImage;
    int32_t XPelsPerMeter;
    int32_t YPelsPerMeter;
    uint32_t ClrUsed;
};

BitmapHeader LoadBitmapHeader(const uint8_t* header);

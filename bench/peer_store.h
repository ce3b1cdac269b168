// libtiff doing the writer's job: the bitmap's rows, top row first, in strips
// of the same rows per strip and with the same compression as the writer uses.
#pragma once
#include <cstdint>
#include <string>

#include "bitmap_layout.h"

// header: the 40-byte bitmap header and its colour table, as a host hands
// them to the writer. False on any failure.
bool PeerStoreBitmap(const std::string& path, uint16_t compression, const uint8_t* header,
                     const uint8_t* bits);

// Rows per strip of a stored bitmap: as many rows as fit 8,192 bytes, or all
// rows in one strip when one row is longer.
uint32_t StoreRowsPerStrip(int32_t width, int32_t pixelBits, int32_t height);

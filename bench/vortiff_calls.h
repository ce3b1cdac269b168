// The library's side of each job, through the public header only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "bitmap_layout.h"
#include "peer_read.h"

// Room for the 40-byte header and the largest colour table.
constexpr size_t HeaderBytes = 1064;

// Mode 0: the size Bits needs for the whole image at this reduction; 0 on failure.
size_t VortiffQuery(const std::string& path, int32_t reduction);

// Mode 1 (whole image at area.Reduction) or mode 4 (the window in area).
// Returns the status; header receives the bitmap header and colour table.
uint32_t VortiffRead(const std::string& path, const ReadArea& area, uint8_t* header, uint8_t* bits,
                     size_t capacity);

// Mode 2 then mode 3 until the last band; sink sees each band. Returns the
// final status (0 when every band came).
uint32_t VortiffReadBands(const std::string& path, int32_t imageHeight, uint8_t* bits, size_t capacity,
                          const BandSink& sink);

// Mode 0 (uncompressed) or 1 (LZW); returns the status.
uint32_t VortiffStore(const std::string& path, uint32_t mode, const uint8_t* header, const uint8_t* bits);

// The shape that a bitmap header describes.
BitmapShape ShapeOfHeader(const uint8_t* header);

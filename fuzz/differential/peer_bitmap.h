// A TIFF file read by libtiff, strip by strip or tile by tile, into this library's bitmap
// layout: bottom-up rows padded to 4 bytes, RGB as blue-green-red, indices
// and inks as stored, the unused bits of a row's last byte zero.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PeerBitmap {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t BitCount = 0;
    std::vector<uint8_t> ColorTable;  // blue, green, red, 0 per entry (high bytes of the map)
    std::vector<uint8_t> Bits;
    uint32_t RowsRead = 0;  // the top rows of Bits that libtiff decoded (all of them when Read)
};

enum class PeerVerdict { Read, Refused, Skipped };

// Skipped: an intended difference, or a bitmap larger than maxBytes. When a
// strip is refused, the strips before it stay in out (RowsRead).
PeerVerdict ReadWithLibtiff(const std::string& path, const std::vector<uint8_t>& file, uint64_t maxBytes,
                            PeerBitmap* out);

// The bytes of one row of a TIFF file: its pixels' bits rounded up to a
// whole byte (rows start on a byte boundary whatever the depth).
#pragma once
#include <cstdint>

inline uint64_t FileRowBytes(uint64_t pixelBits, uint64_t width) { return (pixelBits * width + 7) / 8; }

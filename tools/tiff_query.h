// The mode-0 question to the library: what a TIFF file holds and how large a
// pixel buffer it needs.
#pragma once
#include <cstdint>
#include <string>

#include "vortiff.h"

// Header buffer size: the 40-byte info header and up to 256 colour entries.
const uint32_t kHostHeaderBytes = 40 + 256 * 4;

struct TiffFacts {
    uint32_t Status = 0;
    VortiffBitmapInfoHeader Info = {};
    TIFFExtraInfo Extra = {};
    int32_t BufferSize = 0;  // bytes that the pixel buffer needs at this reduction
    uint64_t BitmapBytes = 0;  // the whole bitmap at this reduction, also past what one buffer holds
};

// Whether the query told the image's size: it fits one buffer, or it is too
// large for one and must be read in bands, as a window or reduced.
inline bool SizeKnown(const TiffFacts& facts) {
    return facts.Status == StatusOk || facts.Status == StatusImageTooLarge;
}

TiffFacts QueryTiff(const std::string& path, int32_t reduction);

// The info header at the start of a host header buffer.
VortiffBitmapInfoHeader InfoHeaderOf(const uint8_t* header);

// Colour-table entries that a bitmap of this depth carries: 2^bits up to 8 bits.
uint32_t ColourEntries(uint16_t bitCount);

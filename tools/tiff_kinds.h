// The kinds of image as the tool tells users of them: names only. Whether
// the library reads a kind, and the bitmap it becomes, is the library's
// answer (read_support.h asks it).
#pragma once
#include <cstdint>
#include <string>

#include "tiff_tags.h"

// The image's kind as a user knows it: "8-bit greyscale", "8-bit RGB with alpha".
std::string KindText(const TiffTags& tags);
// A kind the library read, with the depth of the bitmap it delivered:
// "8-bit greyscale as an 8-bit palette bitmap", "16-bit RGB with alpha as a
// 24-bit bitmap, the extra sample dropped, samples reduced to 8 bits".
std::string DeliveredKindText(const TiffTags& tags, uint32_t bitmapBits);
// Colour samples of a pixel of this photometric interpretation (3 for RGB,
// 4 for CMYK, ...), as TIFF defines them.
uint32_t ColourSamples(uint32_t photometric);

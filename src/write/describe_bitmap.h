// What a bitmap's depth makes of the TIFF image, and whether a further part
// fits the image that is open.
#pragma once
#include <cstdint>

#include "vortiff.h"
#include "write/bitmap_header.h"

// Fills the writer's description for a new image; status 5 for a depth other
// than 1, 4, 8, 24 or 32, a width or height that is not positive (a top-down
// bitmap has a negative height and is refused), or a 32-bit bitmap's first
// dot range that the reader refuses. A negative resolution is stored as 0.
void DescribeBitmap(const BitmapHeader& header, const TIFFExtraInfo& extra);
// Status 15 unless the part has the open image's depth, width and resolution
// (as stored: any negative resolution matches 0).
void CheckPart(const BitmapHeader& header);

// Finishes an image whose file would pass what 32-bit offsets address as a
// BigTIFF file. Its strips were written from offset 8 on, as in a classic
// file, since until the end the size of an LZW or multi-part image is not
// known: the strips that lie under the 8 bytes by which a BigTIFF header is
// longer (the first, as a rule) are copied to the end of the data and the
// strip table points at the copies; then the value block, the directory,
// and last the 16-byte header over the old bytes.
#pragma once
#include <cstdint>

// header: the caller's bitmap header, whose colour table goes into the map.
void FinishBigTiff(const uint8_t* header);

// The directory's values that do not fit an entry, written behind the strips.
#pragma once
#include <cstdint>

// Writes, while the status is 0: the BitsPerSample values (3 or 4 samples),
// the strip offsets and byte counts (more than one strip), both resolutions
// and the colour map (palette images), built from header's colour table.
void WriteValueBlock(const uint8_t* header, uint32_t paletteCount);
// The same for a BigTIFF file, whose 8-byte entries hold the samples' bits
// and the resolutions themselves: the strip offsets and byte counts as
// 8-byte numbers (more than one strip), then the colour map (palette images).
void WriteBigValueBlock(const uint8_t* header, uint32_t paletteCount);

// The image file directory of a BigTIFF file: 20-byte entries with 64-bit
// counts and 8-byte value fields, which hold every value of 8 bytes or less.
#pragma once
#include <cstdint>

// Writes the directory at the current position; valueStart is the file
// offset of the BigTIFF value block (WriteBigValueBlock).
void WriteBigDirectory(uint64_t valueStart);

// The image file directory, the last thing in the file.
#pragma once
#include <cstdint>

// Writes the directory at the current position; valueStart is the file
// offset of the value block, whose pieces the entries point into.
void WriteDirectory(uint32_t valueStart);
// Bytes that the value block and the directory take after the strip data
// of an image of stripCount strips.
uint64_t TailBytes(uint32_t stripCount);

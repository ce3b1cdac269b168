// Writes to the writer's output file: every write must move its full length.
#pragma once
#include <cstdint>

// Writes n bytes at the current position; a refused or short write sets
// status 2 and returns false.
bool WriteOutput(const void* bytes, uint32_t n);

// What every fuzz case checks after each call: the status is one the call
// may return, and once nothing is open again, no file is open and no memory
// block is held. A case reports the first broken rule as text; "" is clean.
#pragma once
#include <cstdint>
#include <string>

#include "../../tests/support/bitmap_stride.h"

bool IsReadResult(uint32_t result);
bool IsStoreResult(uint32_t result);
// "" when no file is open and no block is live; else what is left.
std::string LeftOpen(const std::string& when);
// Colour-table entries a bitmap of this depth carries.
uint32_t TableEntries(uint32_t bitCount);

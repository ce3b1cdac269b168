// FillOrder 2: the bits of each byte stored from the least significant end.
#pragma once
#include <cstdint>

// Reverses the bit order of each of the n bytes in place.
void ReverseBitsOfBytes(uint8_t* bytes, uint32_t n);

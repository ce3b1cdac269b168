// Per-row pixel work the host does itself: undoing horizontal differencing,
// turning four inks into RGB, and reading or writing one pixel of any depth.
#pragma once
#include <cstdint>

// Predictor 2: each sample was stored as its difference to the same sample of
// the pixel to its left. Works on whole-byte samples (8, 24 and 32 bits).
void UndoDifferencing(uint8_t* row, int32_t width, uint16_t bitCount);

// The naive conversion of cyan, magenta, yellow, black bytes to the blue,
// green, red bytes of a 24-bit row: R = 255 - min(255, C + K), and so on.
// bgr may be the same row as inks.
void InksToRgb(const uint8_t* inks, uint8_t* bgr, int32_t width);

// The value of pixel x of a row: a colour-table index for 1, 4 and 8 bits,
// else the pixel's bytes in memory order, the first byte lowest.
uint32_t PixelAt(const uint8_t* row, int32_t x, uint16_t bitCount);
void SetPixel(uint8_t* row, int32_t x, uint16_t bitCount, uint32_t value);

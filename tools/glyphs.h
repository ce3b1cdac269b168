// A 5 x 7 pixel font of the few characters the test picture writes, for
// text-like detail: thin strokes and sharp edges that show a shifted or
// swapped pixel at once.
#pragma once
#include <cstdint>

// Whether the pixel (x, y) of text drawn with its top-left corner at (left,
// top), each font pixel scale x scale image pixels, is ink. Characters
// outside the font are blank.
bool TextCovers(const char* text, int32_t left, int32_t top, int32_t scale, int32_t x, int32_t y);

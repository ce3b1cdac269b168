// Test images made row by row, so that no whole image is ever held: smooth
// gradients, rings and stripes for detail, a flat patch, and a little noise,
// which is what compressors meet in scans and photographs; or random bytes.
#pragma once
#include <cstdint>
#include <string>

enum class Depth { Bilevel, Palette8, Rgb24, Cmyk32 };
enum class Content { Natural, Random };

struct TestImage {
    Depth PixelDepth;
    Content Kind;
    int32_t Width;
    int32_t Height;
};

int32_t PixelBitsOf(Depth depth);
int32_t SamplesOf(Depth depth);
const char* DepthName(Depth depth);

// File row y (top row 0) in TIFF order: samples interleaved, bits from the top.
void MakeFileRow(const TestImage& image, int32_t y, uint8_t* row);

// Test images made row by row, so that no whole image is ever held: smooth
// gradients, rings and stripes for detail, a flat patch, and a little noise,
// which is what compressors meet in scans and photographs; or random bytes.
#pragma once
#include <cstdint>
#include <string>

// Greyscale of 8 and 16 bits, 16-bit RGB and RGB in separate planes are
// files of kinds the reader converts; their bitmaps are of the depths above.
enum class Depth { Bilevel, Palette8, Rgb24, Cmyk32, Grey8, Grey16, Rgb48, Rgb24Planar };
enum class Content { Natural, Random };

struct TestImage {
    Depth PixelDepth;
    Content Kind;
    int32_t Width;
    int32_t Height;
};

// Bits of a delivered bitmap pixel.
int32_t PixelBitsOf(Depth depth);
int32_t SamplesOf(Depth depth);
// Bits of each stored sample (1, 8 or 16), and of a file row's pixel.
int32_t SampleBitsOf(Depth depth);
int32_t FilePixelBitsOf(Depth depth);
const char* DepthName(Depth depth);

// File row y (top row 0) in TIFF order: samples interleaved, bits from the
// top, 16-bit samples in the machine's byte order (as libtiff takes them).
void MakeFileRow(const TestImage& image, int32_t y, uint8_t* row);

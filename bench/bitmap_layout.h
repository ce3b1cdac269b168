// The bitmap layout both sides deliver: bottom-up rows padded to 4 bytes,
// blue-green-red for 24-bit pixels, palette indices and ink bytes as stored.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct BitmapShape {
    int32_t Width;
    int32_t Height;
    int32_t PixelBits;
    int32_t Stride;  // bytes per bitmap row, a multiple of 4
    size_t Bytes;    // Height * Stride
};

BitmapShape MakeShape(int32_t width, int32_t height, int32_t pixelBits);

// Bytes of one file row: the pixels packed from the top bit, then byte padding.
size_t FileRowBytes(int32_t width, int32_t pixelBits);

// One file row into one bitmap row: count pixels starting at column first,
// every step-th one, then zeros up to the stride.
void FileRowToBitmap(const uint8_t* fileRow, uint8_t* bitmapRow, const BitmapShape& out,
                     int32_t first, int32_t step);

// One bitmap row back into file order (red-green-blue for 24-bit pixels).
void BitmapRowToFile(const uint8_t* bitmapRow, uint8_t* fileRow, int32_t width, int32_t pixelBits);

// A 40-byte bitmap header at 300 dots per inch, with a colour table of grey
// levels for palette depths; room for the largest table.
std::vector<uint8_t> MakeBitmapHeader(const BitmapShape& shape);

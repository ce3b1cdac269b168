// BMP files: a 14-byte file header in front of a device-independent bitmap
// (info header, colour table, rows padded to 4 bytes, bottom-up unless the
// height is negative).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum BmpEncoding { BmpPlain, BmpRle8, BmpRle4 };

struct BmpLayout {
    bool FourInks = false;       // set by the caller: 32-bit pixels are cyan, magenta, yellow, black
    int32_t Width = 0;
    int32_t Height = 0;          // rows, always positive
    bool TopDown = false;        // the file's first row is the image's top row
    uint16_t FileBitCount = 0;   // 1, 4, 8, 24 or 32, as the file holds its pixels
    uint16_t BitCount = 0;       // the bitmap handed to the library: a 32-bit file gives 24 unless FourInks
    BmpEncoding Encoding = BmpPlain;
    int32_t XPelsPerMeter = 0;
    int32_t YPelsPerMeter = 0;
    std::vector<uint8_t> ColourTable;  // blue, green, red, 0 per entry; 2^BitCount entries up to 8 bits
    uint64_t PixelOffset = 0;    // where the first row (or the RLE data) of the file starts
    uint64_t DataSize = 0;       // bytes of RLE data
    uint32_t FileRowStride = 0;  // bytes per row in the file (uncompressed), a multiple of 4
    uint32_t RowStride = 0;      // bytes per row of the bitmap, a multiple of 4
    // The fourth bytes of 32-bit pixels read so far, or-ed and and-ed: all
    // zero is padding, anything else an alpha channel that was dropped.
    uint8_t FourthOr = 0;
    uint8_t FourthAnd = 0xFF;
};

// Bytes per row of a bitmap: rows are padded to whole 32-bit words.
uint64_t BitmapRowStride(uint32_t bitCount, uint32_t width);

// Reads and checks the headers of a BMP file of fileSize bytes: plain, RLE8,
// RLE4, or 32-bit bit fields with the usual masks. Returns "" or why the file
// cannot be stored.
std::string ReadBmpLayout(std::FILE* file, uint64_t fileSize, BmpLayout* layout);

// Reads image rows [firstRow, firstRow + rows) (counted from the top) into
// out, bottom-up as a host bitmap holds them, in the layout's BitCount.
// Returns false on a short read.
bool ReadBmpRows(std::FILE* file, BmpLayout* layout, int32_t firstRow, int32_t rows, uint8_t* out);

// The file header, a 40-byte info header and the colour table of a
// bottom-up BMP file whose rows follow directly.
std::vector<uint8_t> BmpFileHeaders(int32_t width, int32_t height, uint16_t bitCount, int32_t xPelsPerMeter,
                                    int32_t yPelsPerMeter, const uint8_t* colourTable, uint32_t entries);

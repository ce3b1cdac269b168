// TIFF files whose strips a test supplies already compressed (LZW or
// PackBits, hand-made or encoded): the images of UncompressedTiff with a
// Compression tag, so the same rows and ExpectedBitmap serve both.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bitmap_expect.h"
#include "tiff_builder.h"

// Palette (1, 4, 8 bits), RGB (24) or separated (32) image with the given strips.
TiffBuilder CompressedTiff(const TestImage& image, uint16_t compression,
                           const std::vector<std::vector<uint8_t>>& strips);
// The bytes of each strip before compression: image.RowsPerStrip rows each
// (all rows when it is 0).
std::vector<std::vector<uint8_t>> StripsOfRows(const TestImage& image, const std::vector<std::vector<uint8_t>>& rows);
// A decoded stream cut into file rows of image.FileRowBytes() bytes.
std::vector<std::vector<uint8_t>> RowsOfStream(const TestImage& image, const std::vector<uint8_t>& stream);
// Bytes in each bitmap row of image: ((bits * width + 31) div 32) * 4.
size_t BitmapStride(const TestImage& image);
// The top `rows` rows of a bottom-up bitmap: its last rows * stride bytes.
std::vector<uint8_t> TopRows(const std::vector<uint8_t>& bitmap, size_t stride, uint32_t rows);

// Writes the image with these compressed strips, reads it whole with exact
// buffers, and expects `status` and the top `rowsStored` rows of `decoded`
// (the stream the strips decode to) in the bitmap.
void ExpectStripsDecode(const std::string& name, const TestImage& image, uint16_t compression,
                        const std::vector<std::vector<uint8_t>>& strips, const std::vector<uint8_t>& decoded,
                        uint32_t status, uint32_t rowsStored);

// The bytes of a string, for decoded streams written as text.
inline std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
// a followed by b.
inline std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Test rasters, the tests' one model of an image: its kind and the sample
// values a TIFF file stores, so that peer writers can be fed from them and
// the expected bitmap derived from them (raster_bitmap.h). Deterministic
// pseudo-random rasters of each kind the reader accepts come from a seed;
// other fixtures convert their pixels to a raster (bitmap_expect.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace peerread {

enum class RasterKind {
    WhiteIsZero,  // bilevel, photometric 0
    BlackIsZero,  // bilevel, photometric 1
    Palette1,
    Palette4,
    Palette8,
    Rgb,   // 8, 8, 8
    Cmyk,  // 8, 8, 8, 8, photometric 5
};

struct Raster {
    RasterKind Kind = RasterKind::Rgb;
    uint32_t Width = 0;
    uint32_t Height = 0;
    // Samples in file order, row after row, one value per sample (an index
    // for bilevel and palette kinds, a byte for RGB and CMYK).
    std::vector<uint8_t> Samples;
    // Palette kinds only: 3 * 2^bits 16-bit values, all reds, then greens, then blues.
    std::vector<uint16_t> ColorMap;
};

uint16_t SamplesPerPixel(RasterKind kind);
uint16_t BitsPerSample(RasterKind kind);
uint16_t PixelBits(RasterKind kind);
uint16_t Photometric(RasterKind kind);
bool IsPalette(RasterKind kind);
std::string KindName(RasterKind kind);

// The same seed always gives the same raster.
Raster MakeRaster(RasterKind kind, uint32_t width, uint32_t height, uint32_t seed);

// Sample s of pixel (column, row), rows counted from the top.
uint8_t SampleAt(const Raster& raster, uint32_t column, uint32_t row, uint32_t s);

// One file row packed as TIFF stores it: most significant bit first,
// padded to a whole byte.
std::vector<uint8_t> PackedRow(const Raster& raster, uint32_t row);
// Every row packed, one after another.
std::vector<uint8_t> PackedRows(const Raster& raster);

// What horizontal differencing (Predictor 2) stores for an 8-bit-sample
// raster: each sample minus the same sample of the pixel to its left, modulo 256.
Raster Differenced(const Raster& raster);

}  // namespace peerread

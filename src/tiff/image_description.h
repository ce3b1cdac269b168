// The fields of one image as a directory gives them. The reader fills it from
// the first IFD of a file; the writer keeps one for the image it writes.
#pragma once
#include <cstdint>

struct DotRangePair {
    uint16_t Low;
    uint16_t High;
};

struct Rational {
    uint32_t Numerator;
    uint32_t Denominator;  // 0: not given
};

constexpr uint32_t AllRowsInOneStrip = 0xFFFFFFFFu;
constexpr uint8_t PhotometricNotGiven = 100;

struct ImageDescription {
    uint8_t BitsPerSample[4];
    uint8_t BitsPerSampleUneven;  // 1: a sample past the fourth has other bits than the first
    DotRangePair DotRange[4];
    uint32_t ColorMapSize;
    uint8_t* ColorMap;  // ColorMapSize high bytes: all reds, all greens, all blues
    uint16_t Compression;
    uint16_t Predictor;
    uint8_t FillOrder;  // 0 not given, 1 or 2 (bits of each byte from the least significant end)
    uint32_t ImageLength;
    uint32_t ImageWidth;
    uint8_t Photometric;
    uint8_t ResolutionUnit;
    uint32_t RowsPerStrip;
    uint8_t SamplesPerPixel;
    uint32_t StripCount;
    // 64-bit entries, so that offsets and byte counts past 4 GiB fit.
    uint64_t* StripByteCounts;
    uint64_t* StripOffsets;
    Rational XResolution;
    Rational YResolution;
    // Bits of a delivered pixel, from the reader's table of pixel kinds.
    uint8_t DeliveredBits;
    // Fields recorded for the layouts and kinds that the reader does not yet
    // deliver; 0 (or none) while not given.
    uint16_t Orientation;
    uint16_t PlanarConfiguration;
    uint16_t SampleFormat[4];  // of samples 1 to 4
    uint32_t ExtraSampleCount;
    uint16_t ExtraSamples[4];  // the first four values
    uint32_t TileWidth;
    uint32_t TileLength;
    uint32_t TileCount;  // the count of the first tile table
    uint64_t* TileOffsets;
    uint64_t* TileByteCounts;
};

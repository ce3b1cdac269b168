// The numbers of the TIFF format that both the reader and the writer speak:
// tags, field types, and the values of the fields whose meaning the library
// acts on. Defined once here; neither side spells them as bare numbers.
#pragma once
#include <cstdint>

enum Tag : uint16_t {
    TagImageWidth = 256,
    TagImageLength = 257,
    TagBitsPerSample = 258,
    TagCompression = 259,
    TagPhotometric = 262,
    TagFillOrder = 266,
    TagStripOffsets = 273,
    TagOrientation = 274,
    TagSamplesPerPixel = 277,
    TagRowsPerStrip = 278,
    TagStripByteCounts = 279,
    TagXResolution = 282,
    TagYResolution = 283,
    TagPlanarConfiguration = 284,
    TagResolutionUnit = 296,
    TagPredictor = 317,
    TagColorMap = 320,
    TagDotRange = 336,
};

enum FieldType : uint16_t { TypeByte = 1, TypeShort = 3, TypeLong = 4, TypeRational = 5, TypeLong8 = 16 };

constexpr uint16_t CompressionNone = 1;
constexpr uint16_t CompressionHuffman = 2;
constexpr uint16_t CompressionGroup3 = 3;
constexpr uint16_t CompressionGroup4 = 4;
constexpr uint16_t CompressionLzw = 5;
constexpr uint16_t CompressionDeflate = 8;
constexpr uint16_t CompressionPackBits = 32773;
// Deflate under the number it had before it was registered as 8.
constexpr uint16_t CompressionAdobeDeflate = 32946;

constexpr uint8_t PhotometricWhiteIsZero = 0;
constexpr uint8_t PhotometricBlackIsZero = 1;
constexpr uint8_t PhotometricRgb = 2;
constexpr uint8_t PhotometricPalette = 3;
constexpr uint8_t PhotometricMask = 4;
constexpr uint8_t PhotometricSeparated = 5;

constexpr uint8_t ResolutionNoUnit = 1;
constexpr uint8_t ResolutionInch = 2;
constexpr uint8_t ResolutionCentimetre = 3;

constexpr uint8_t FillOrderHighFirst = 1;
constexpr uint8_t FillOrderLowFirst = 2;

// Predictor 2: horizontal differencing.
constexpr uint16_t PredictorHorizontal = 2;

// The kinds of pixel the reader delivers, one table of them: a kind is a
// photometric interpretation with its samples per pixel, bits per sample,
// extra samples and planar configuration, and it is either refused with a
// status or delivered at a depth, with the colour table it is given. Adding
// a kind is one row in pixel_kinds.cpp (and a colour-table maker if it
// needs a new one).
#pragma once
#include <cstdint>

#include "tiff/image_description.h"

// Fills the description's colour table for a kind whose file gives none.
typedef void (*ColorTableMaker)(ImageDescription& d);

// A field's value that any file's matches, in a row that refuses a kind.
constexpr uint8_t AnyValue = 0xFF;

struct PixelKindRow {
    uint8_t Photometric;
    uint8_t SamplesPerPixel;
    uint8_t BitsPerSample;  // of every sample
    uint8_t ExtraSamples;
    uint8_t Planar;         // PlanarConfiguration
    uint8_t Refused;        // 0: delivered; else the status of a file of this kind
    uint8_t DeliveredBits;  // bits of a delivered pixel
    // 1: the file's ColorMap is the colour table, of 3 x 2^bits entries (5
    // when it has another size); 0: a ColorMap is status 5, for every kind
    // of this photometric interpretation.
    uint8_t FileMap;
    ColorTableMaker MakeTable;  // null: no table, or the file's
    // 1: samples other than unsigned integers (SampleFormat) are status 4.
    // The kinds read before SampleFormat was looked at keep reading any.
    uint8_t UnsignedOnly;
};

// Checks the description's kind against the table: status 5 for a
// photometric interpretation it does not name, or a ColorMap it does not
// take; the refusing row's status, or 4 for a kind of a named one that no
// row delivers. A delivered kind sets DeliveredBits and gets its table.
void CheckPixelKind(ImageDescription& d);

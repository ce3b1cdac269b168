// Questions put to the library itself: a tiny TIFF file made for one
// question, written to the temporary folder and asked about in mode 0.
// The tool's own tag reader thus never decides what the library reads; it
// asks, and only words the answer.
#pragma once
#include <cstdint>
#include <vector>

#include "tiff_tags.h"

// The description a probe file gives; kTagNotGiven leaves a tag out. By
// default a 1 x 1 8-bit BlackIsZero image in one uncompressed strip.
struct ProbeImage {
    uint32_t Width = 1;
    uint32_t Height = 1;
    uint32_t Compression = 1;
    uint32_t Photometric = 1;
    uint32_t SamplesPerPixel = 1;
    std::vector<uint32_t> BitsPerSample = {8};  // empty: left out
    std::vector<uint32_t> ExtraSamples;
    uint32_t SampleFormat = kTagNotGiven;
    uint32_t Planar = kTagNotGiven;
    uint32_t Orientation = kTagNotGiven;
    uint32_t RowsPerStrip = kTagNotGiven;
    uint32_t Chunks = 1;       // strips or tiles in the tables (of each plane)
    bool Tiled = false;        // 16 x 16 tiles instead of strips
    bool TileWidthGiven = true;
    bool TileLengthGiven = true;
    bool TablesGiven = true;   // the offsets and byte counts of the chunks
};

// What mode 0 answers for such a file; kProbeFailed when no probe file
// could be made (the question stays open).
uint32_t AskLibrary(const ProbeImage& image);

const uint32_t kProbeFailed = UINT32_MAX;

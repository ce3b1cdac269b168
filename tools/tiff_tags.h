// The tool's own look at a TIFF file's tags, read-only: what the header and
// the first directory say, so that a refusal can name what it found and
// `info` can show the layout. The library stays the only decoder: nothing
// here reads pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

const uint32_t kTagNotGiven = UINT32_MAX;

struct TiffTags {
    std::string NotTiff;        // "" when the header is a TIFF header, else what the file is instead
    bool BigEndian = false;
    bool BigTiff = false;       // version 43: 64-bit offsets
    bool DirectoryRead = false; // the first directory was read in full
    uint32_t ImageCount = 0;    // directories in the file's chain (counted up to kMostImages)
    bool ImageCountCut = false; // the chain ends in a loop, a bad offset or goes past kMostImages
    uint32_t Width = kTagNotGiven;
    uint32_t Height = kTagNotGiven;
    uint32_t Compression = 1;
    uint32_t Photometric = kTagNotGiven;
    uint32_t SamplesPerPixel = kTagNotGiven;
    std::vector<uint32_t> BitsPerSample;  // as given (empty: not given)
    std::vector<uint32_t> ExtraSamples;
    uint32_t SampleFormat = 1;
    uint32_t Planar = 1;
    uint32_t Orientation = 1;
    bool Tiled = false;                   // any tile field given
    uint32_t TileWidth = kTagNotGiven;
    uint32_t TileLength = kTagNotGiven;
    uint32_t TileCount = 0;               // count of TileOffsets
    uint32_t StripCount = 0;              // count of StripOffsets
    uint32_t RowsPerStrip = kTagNotGiven;
    uint32_t FirstStripBytes = kTagNotGiven;  // StripByteCounts[0]
};

const uint32_t kMostImages = 100000;

// Never fails: what could not be read stays at its not-given value.
TiffTags ReadTiffTags(const std::string& path);

// Why the library refused this file with status, one phrase each in the
// user's terms ("JPEG compression (7) is not read; ..."): the things the file
// does that the library refuses with that same status when asked about them
// alone. Empty when none is.
std::vector<std::string> ExplainRefusal(const TiffTags& tags, uint32_t status);

// Samples per pixel as the file gives them: the tag, else BitsPerSample's count.
uint32_t SampleCount(const TiffTags& tags);

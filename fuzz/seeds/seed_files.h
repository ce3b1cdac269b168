// TIFF files and strip data for the seed corpora, made by the project's own
// test fixtures: the TIFF builder, the random-row images of the reader
// tests, bitmaps stored by the library's writer, and hand-made PackBits and
// LZW code streams (runs that never end, all Clear codes, a whole table with
// and without its Clear, codes that would make a prefix chain run in a cycle).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct NamedBytes {
    std::string Name;
    std::vector<uint8_t> Bytes;
};

// Small TIFF files of every kind the reader accepts, uncompressed, PackBits
// and LZW, in both byte orders, in one strip and in several, and in tiles;
// plus a few the reader refuses.
std::vector<NamedBytes> SeedTiffFiles();
// Raw strip data: PackBits and LZW streams as the writer and the fixtures
// make them, and hostile ones.
std::vector<NamedBytes> SeedPackBitsStrips();
std::vector<NamedBytes> SeedLzwStrips();
// Old-style LZW streams (least significant bit first, no early change).
std::vector<NamedBytes> SeedOldLzwStrips();

// Why the reader refuses a file, in the terms of what the file's tags say.
// The checks follow what the reader delivers: uncompressed, PackBits, LZW
// and Deflate strips and tiles, interleaved or in separate planes,
// Orientation 1, and the kinds of tiff_kinds.h.
#include <string>
#include <vector>

#include "tiff_kinds.h"
#include "tiff_tags.h"

namespace {

struct Named {
    uint32_t Value;
    const char* Name;
};

const Named kCompressions[] = {
    {2, "CCITT modified Huffman (RLE)"}, {3, "CCITT Group 3 fax"}, {4, "CCITT Group 4 fax"},
    {5, "LZW"},         {6, "old-style JPEG"},                {7, "JPEG"},              {8, "Deflate"},
    {32773, "PackBits"}, {32946, "Deflate"},                 {34712, "JPEG 2000"},     {34887, "LERC"},
    {34925, "LZMA"},    {50000, "Zstandard"},                 {50001, "WebP"},          {50002, "JPEG XL"},
    {32809, "ThunderScan"}, {34676, "SGI LogLuv"},            {34677, "SGI LogLuv 24"}, {32946, "Deflate"},
};

const Named kOrientations[] = {
    {2, "mirrored left to right"}, {3, "turned by 180 degrees"}, {4, "mirrored top to bottom"},
    {5, "mirrored along the diagonal"}, {6, "turned by 90 degrees clockwise"},
    {7, "mirrored along the other diagonal"}, {8, "turned by 90 degrees anticlockwise"},
};

template <size_t N>
const char* FindName(const Named (&table)[N], uint32_t value) {
    for (const Named& entry : table) {
        if (entry.Value == value) return entry.Name;
    }
    return nullptr;
}

void ExplainLayout(const TiffTags& tags, std::vector<std::string>* out) {
    if (tags.Tiled && (tags.TileWidth == kTagNotGiven || tags.TileLength == kTagNotGiven)) {
        out->push_back("the image is stored in tiles but the file does not give their size (TileWidth, TileLength)");
    }
    if (tags.Tiled && tags.TileCount == 0) out->push_back("the file gives no tiles (TileOffsets)");
    if (tags.Planar != 1 && tags.Planar != 2) {
        out->push_back("PlanarConfiguration " + std::to_string(tags.Planar) +
                       " is not read; only 1 (interleaved samples) and 2 (separate planes) are");
    }
    if (tags.Orientation != 1) {
        const char* name = FindName(kOrientations, tags.Orientation);
        out->push_back("Orientation " + std::to_string(tags.Orientation) + (name ? std::string(" (") + name + ")" : "") +
                       " is not read; only 1 (rows from the top, columns from the left) is");
    }
    if (!tags.Tiled && tags.StripCount == 0) out->push_back("the file gives no strips (StripOffsets)");
    if (tags.StripCount > 1 && tags.RowsPerStrip == kTagNotGiven) {
        out->push_back("the file has " + std::to_string(tags.StripCount) + " strips but does not say their height (RowsPerStrip)");
    }
}

}  // namespace

std::string CompressionName(uint32_t compression) {
    const char* name = FindName(kCompressions, compression);
    if (compression == 1) return "none";
    return name != nullptr ? name : "scheme " + std::to_string(compression);
}

std::vector<std::string> ExplainRefusal(const TiffTags& tags) {
    std::vector<std::string> out;
    if (!tags.NotTiff.empty()) return {tags.NotTiff};
    if (!tags.DirectoryRead) return out;
    const uint32_t c = tags.Compression;
    if (c != 1 && c != 5 && c != 8 && c != 32773 && c != 32946) {
        out.push_back(CompressionName(c) + " compression (" + std::to_string(c) +
                      ") is not read; uncompressed, PackBits, LZW and Deflate are");
    }
    ExplainLayout(tags, &out);
    if (tags.Photometric == kTagNotGiven) {
        out.push_back("the file does not say what its samples are (no PhotometricInterpretation)");
    } else if (!KindIsRead(tags)) {
        out.push_back(KindText(tags) + " is not read; " + ReadKindsText());
    }
    return out;
}

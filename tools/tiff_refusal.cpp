// Why the reader refuses a file, in the terms of what the file's tags say.
// The checks follow what the reader delivers: uncompressed, PackBits, LZW
// and Deflate strips, one plane, Orientation 1, and bilevel, 1-, 4- and 8-bit palette,
// 8-bit RGB and 8-bit CMYK images.
#include <string>
#include <vector>

#include "tiff_tags.h"

namespace {

const char kReadKinds[] = "bilevel, palette (1, 4 or 8 bits), RGB and CMYK (8 bits per sample) are";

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

const Named kPhotometrics[] = {
    {0, "greyscale"},         {1, "greyscale"},         {2, "RGB"},           {3, "palette"},
    {4, "transparency mask"}, {5, "CMYK"},              {6, "YCbCr"},         {8, "CIE L*a*b*"},
    {9, "ICC L*a*b*"},        {10, "ITU L*a*b*"},       {32803, "CFA (raw sensor)"}, {32844, "LogL"},
    {32845, "LogLuv"},        {34892, "linear raw"},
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

uint32_t BaseSamples(uint32_t photometric) {
    switch (photometric) {
        case 2:
        case 6:
        case 8:
        case 9:
        case 10: return 3;
        case 5: return 4;
        default: return 1;
    }
}

// "8-bit", "16-bit", or "8, 8, 8, 16-bit" when the samples differ.
std::string BitsText(const TiffTags& tags) {
    const std::vector<uint32_t> bits = tags.BitsPerSample.empty() ? std::vector<uint32_t>{1} : tags.BitsPerSample;
    bool same = true;
    for (uint32_t b : bits) same = same && b == bits[0];
    if (same) return std::to_string(bits[0]) + "-bit";
    std::string out;
    for (size_t i = 0; i < bits.size(); ++i) out += (i == 0 ? "" : ", ") + std::to_string(bits[i]);
    return out + "-bit";
}

// The image's kind as a user knows it: "8-bit greyscale", "8-bit RGB with alpha".
std::string KindText(const TiffTags& tags) {
    const uint32_t photometric = tags.Photometric;
    const char* name = FindName(kPhotometrics, photometric);
    std::string kind = name != nullptr ? name : "photometric interpretation " + std::to_string(photometric);
    if (tags.SampleFormat == 3) kind = "floating-point " + kind;
    if (tags.SampleFormat == 2) kind = "signed " + kind;
    kind = BitsText(tags) + " " + kind;
    const uint32_t samples = SampleCount(tags);
    const uint32_t base = BaseSamples(photometric);
    if (samples > base && samples != kTagNotGiven) {
        const bool alpha = !tags.ExtraSamples.empty() && (tags.ExtraSamples[0] == 1 || tags.ExtraSamples[0] == 2);
        kind += alpha ? " with alpha" : " with " + std::to_string(samples - base) + " extra sample" +
                                            (samples - base == 1 ? "" : "s");
    }
    return kind;
}

bool AllBits(const TiffTags& tags, uint32_t count, uint32_t bits) {
    if (tags.BitsPerSample.size() < count) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (tags.BitsPerSample[i] != bits) return false;
    }
    return true;
}

bool KindIsRead(const TiffTags& tags) {
    const uint32_t samples = SampleCount(tags);
    const uint32_t first = tags.BitsPerSample.empty() ? 1 : tags.BitsPerSample[0];
    switch (tags.Photometric) {
        case 0:
        case 1: return first == 1 && samples == 1;
        case 2: return samples == 3 && AllBits(tags, 3, 8);
        case 3: return samples == 1 && (first == 1 || first == 4 || first == 8);
        case 5: return samples == 4 && AllBits(tags, 4, 8);
        default: return false;
    }
}

void ExplainLayout(const TiffTags& tags, std::vector<std::string>* out) {
    if (tags.Tiled) out->push_back("the image is stored in tiles; only images in strips are read");
    if (tags.Planar != 1) {
        out->push_back("its samples are stored in separate planes (PlanarConfiguration " + std::to_string(tags.Planar) +
                       "); only interleaved samples are read");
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
    if (tags.BigTiff) return {"a BigTIFF file (64-bit offsets) is not read; only classic TIFF files are"};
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
        out.push_back(KindText(tags) + " is not read; " + kReadKinds);
    }
    return out;
}

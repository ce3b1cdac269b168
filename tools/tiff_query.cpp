#include "tiff_query.h"

#include <cstring>

TiffFacts QueryTiff(const std::string& path, int32_t reduction) {
    TiffFacts facts;
    uint8_t header[kHostHeaderBytes] = {};
    facts.Status = ReadTIFF(path.c_str(), ModeQuery, reduction, &facts.BufferSize, &facts.Extra, header, nullptr,
                            nullptr);
    facts.Info = InfoHeaderOf(header);
    if (SizeKnown(facts)) {
        uint64_t stride = (static_cast<uint64_t>(facts.Info.biBitCount) * static_cast<uint32_t>(facts.Info.biWidth) + 31) / 32 * 4;
        facts.BitmapBytes = stride * static_cast<uint32_t>(facts.Info.biHeight);
    }
    return facts;
}

VortiffBitmapInfoHeader InfoHeaderOf(const uint8_t* header) {
    VortiffBitmapInfoHeader info;
    std::memcpy(&info, header, sizeof info);
    return info;
}

uint32_t ColourEntries(uint16_t bitCount) { return bitCount <= 8 ? 1u << bitCount : 0; }

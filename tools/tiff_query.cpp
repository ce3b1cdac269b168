#include "tiff_query.h"

#include <cstring>

TiffFacts QueryTiff(const std::string& path, int32_t reduction) {
    TiffFacts facts;
    uint8_t header[kHostHeaderBytes] = {};
    facts.Status = ReadTIFF(path.c_str(), ModeQuery, reduction, &facts.BufferSize, &facts.Extra, header, nullptr,
                            nullptr);
    facts.Info = InfoHeaderOf(header);
    return facts;
}

VortiffBitmapInfoHeader InfoHeaderOf(const uint8_t* header) {
    VortiffBitmapInfoHeader info;
    std::memcpy(&info, header, sizeof info);
    return info;
}

uint32_t ColourEntries(uint16_t bitCount) { return bitCount <= 8 ? 1u << bitCount : 0; }

// The host's BITMAPINFOHEADER, decoded from its first 40 bytes. The colour
// table follows the header at biSize bytes: 40, 108 or 124, the sizes that
// Windows defines (the later fields of the longer ones are not used). A
// negative biHeight is a top-down bitmap: Height holds its row count and
// TopDown is set, so that every size below sees a positive height.
#pragma once
#include <cstdint>

struct BitmapHeader {
    uint32_t Size;
    int32_t Width;
    int32_t Height;
    uint16_t Planes;
    uint16_t BitCount;
    uint32_t Compression;
    uint32_t SizeImage;
    int32_t XPelsPerMeter;
    int32_t YPelsPerMeter;
    uint32_t ClrUsed;
    bool TopDown;  // the first row in memory is the image's top row
};

BitmapHeader LoadBitmapHeader(const uint8_t* header);
// Whether biSize is one of the header sizes Windows defines.
bool KnownHeaderSize(const BitmapHeader& header);
// The colour table of a header that KnownHeaderSize accepts.
const uint8_t* ColorTableOf(const uint8_t* header);

#include "write/bitmap_header.h"

#include "core/wrap_math.h"
#include "tiff/little_endian.h"

BitmapHeader LoadBitmapHeader(const uint8_t* header) {
    BitmapHeader h;
    h.Size = LoadLe32(header);
    h.Width = ToSigned(LoadLe32(header + 4));
    h.Height = ToSigned(LoadLe32(header + 8));
    h.Planes = LoadLe16(header + 12);
    h.BitCount = LoadLe16(header + 14);
    h.Compression = LoadLe32(header + 16);
    h.SizeImage = LoadLe32(header + 20);
    h.XPelsPerMeter = ToSigned(LoadLe32(header + 24));
    h.YPelsPerMeter = ToSigned(LoadLe32(header + 28));
    h.ClrUsed = LoadLe32(header + 32);
    // INT32_MIN has no positive counterpart; it stays negative and is refused.
    h.TopDown = h.Height < 0 && h.Height != INT32_MIN;
    if (h.TopDown) h.Height = -h.Height;
    return h;
}

// BITMAPINFOHEADER, BITMAPV4HEADER and BITMAPV5HEADER.
bool KnownHeaderSize(const BitmapHeader& header) {
    return header.Size == 40 || header.Size == 108 || header.Size == 124;
}

const uint8_t* ColorTableOf(const uint8_t* header) { return header + LoadLe32(header); }

/*
 * Writes a bitmap to a TIFF file through libtiff, as the counterpart that Vortiff's store is
 * compared with. The header's fields give the shape, SetFields turns the shape into tags, and
 * WriteRows then converts the rows and hands over one strip at a time. The tags have to be set
 * first, because libtiff derives the number of strips from them. StoreRowsPerStrip serves both
 * steps, so the tag and the strip buffer agree.
 */
#include "peer_store.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <vector>

// A file row of 3,000 bytes gives 8192 / 3000 = 2 rows per strip, one of 8,192 bytes gives 1, and
// one of 8,193 puts the full height in one strip. The row must have at least one byte, as its size
// is the divisor.
uint32_t StoreRowsPerStrip(int32_t width, int32_t pixelBits, int32_t height) {
    size_t rowBytes = FileRowBytes(width, pixelBits);
    if (rowBytes > 8192) return static_cast<uint32_t>(height);
    return static_cast<uint32_t>(std::max<size_t>(1, 8192 / rowBytes));
}

namespace {

// Puts the bytes together lowest first, so neither the host's byte order nor the alignment of p
// matters.
int32_t Field32(const uint8_t* p) {
    uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return static_cast<int32_t>(v);
}

// Table entries are four bytes, blue first, and the fourth is not used. Multiplying by 257 spreads
// 0..255 over the full 16 bits that TIFF asks for: 255 * 257 = 65535.
void SetColorMap(TIFF* tif, const uint8_t* table, int32_t pixelBits) {
    size_t n = size_t{1} << pixelBits;
    std::vector<uint16_t> red(n), green(n), blue(n);
    for (size_t i = 0; i < n; i++) {
        blue[i] = static_cast<uint16_t>(table[4 * i] * 257);
        green[i] = static_cast<uint16_t>(table[4 * i + 1] * 257);
        red[i] = static_cast<uint16_t>(table[4 * i + 2] * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
}

void SetFields(TIFF* tif, const BitmapShape& s, const uint8_t* header, uint16_t compression) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(s.Width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(s.Height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.PixelBits <= 8 ? s.PixelBits : 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.PixelBits <= 8 ? 1 : s.PixelBits / 8);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, StoreRowsPerStrip(s.Width, s.PixelBits, s.Height));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    // The header counts pixels per metre and the tag pixels per centimetre: 3780 becomes 37.8.
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, Field32(header + 24) / 100.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, Field32(header + 28) / 100.0f);
    if (s.PixelBits <= 8) {
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
        SetColorMap(tif, header + 40, s.PixelBits);
    } else if (s.PixelBits == 24) {
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    } else {
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
        TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    }
}

bool WriteRows(TIFF* tif, const BitmapShape& s, const uint8_t* bits) {
    uint32_t rowsPerStrip = StoreRowsPerStrip(s.Width, s.PixelBits, s.Height);
    size_t rowBytes = FileRowBytes(s.Width, s.PixelBits);
    std::vector<uint8_t> strip(rowBytes * rowsPerStrip);
    uint32_t strips = TIFFNumberOfStrips(tif);
    for (uint32_t k = 0; k < strips; k++) {
        int32_t first = static_cast<int32_t>(k * rowsPerStrip);
        // The last strip may be short: 10 rows at 4 per strip give 4, 4 and 2.
        int32_t rows = std::min<int32_t>(static_cast<int32_t>(rowsPerStrip), s.Height - first);
        for (int32_t r = 0; r < rows; r++) {
            // Image row y is bitmap row Height - 1 - y: the top row is last in memory.
            const uint8_t* src = bits + static_cast<size_t>(s.Height - 1 - first - r) * static_cast<size_t>(s.Stride);
            BitmapRowToFile(src, strip.data() + static_cast<size_t>(r) * rowBytes, s.Width, s.PixelBits);
        }
        // Only the rows filled in this pass are handed over; behind them a short strip's buffer
        // still holds rows of the strip before.
        if (TIFFWriteEncodedStrip(tif, k, strip.data(), static_cast<tmsize_t>(rowBytes * rows)) < 0) return false;
    }
    return true;
}

}  // namespace

bool PeerStoreBitmap(const std::string& path, uint16_t compression, const uint8_t* header, const uint8_t* bits) {
    BitmapShape s = MakeShape(Field32(header + 4), Field32(header + 8), header[14] | (header[15] << 8));
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr) return false;
    SetFields(tif, s, header, compression);
    bool ok = WriteRows(tif, s, bits);
    TIFFClose(tif);
    return ok;
}

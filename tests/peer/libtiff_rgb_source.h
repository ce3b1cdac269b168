// Files that peer tests make with libtiff before copying them into other
// layouts with its tools.
#pragma once
#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

// An uncompressed contiguous RGB file (an associated alpha as a fourth
// sample) written by libtiff, in strips of 8 rows, from a running pattern.
inline bool WriteRgbSource(const std::string& path, uint32_t width, uint32_t length, uint16_t samples, uint16_t bits) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (t == nullptr) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, length);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 8);
    if (samples == 4) {
        const uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    std::vector<uint8_t> row(static_cast<size_t>(width) * samples * bits / 8);
    bool ok = true;
    for (uint32_t y = 0; y < length && ok; y++) {
        for (size_t i = 0; i < row.size(); i++) row[i] = static_cast<uint8_t>((i * 7 + y * 13) ^ (i / 5));
        ok = TIFFWriteScanline(t, row.data(), y, 0) == 1;
    }
    TIFFClose(t);
    return ok;
}

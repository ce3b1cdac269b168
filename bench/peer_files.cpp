#include "peer_files.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <vector>

const char* CompressionName(uint16_t compression) {
    switch (compression) {
        case COMPRESSION_NONE: return "none";
        case COMPRESSION_LZW: return "LZW";
        case COMPRESSION_PACKBITS: return "PackBits";
        case COMPRESSION_ADOBE_DEFLATE: return "Deflate";
        default: return "?";
    }
}

const char* LayoutName(StripLayout layout) { return layout == StripLayout::About8K ? "8K strips" : "one strip"; }

namespace {

int32_t MessageCount = 0;

void CountMessage(const char*, const char*, va_list) { MessageCount++; }

void SetPixelFields(TIFF* tif, const TestImage& s) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(s.Width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(s.Height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.PixelDepth == Depth::Bilevel ? 1 : 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, SamplesOf(s.PixelDepth));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
    switch (s.PixelDepth) {
        case Depth::Bilevel: TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE); break;
        case Depth::Palette8: TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE); break;
        case Depth::Rgb24: TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB); break;
        case Depth::Cmyk32:
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
            TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
            break;
    }
}

void SetGrayRampColorMap(TIFF* tif) {
    std::vector<uint16_t> red(256), green(256), blue(256);
    for (uint32_t i = 0; i < 256; i++) {
        red[i] = static_cast<uint16_t>(i * 257);
        green[i] = static_cast<uint16_t>((255 - i) * 257);
        blue[i] = static_cast<uint16_t>(((i * 7) & 255) * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
}

// pixels: every file row of the image, top row first, one after the other.
bool WriteStrips(TIFF* tif, const TestImage& s, uint32_t rowsPerStrip, const std::vector<uint8_t>& pixels) {
    size_t rowBytes = static_cast<size_t>(TIFFScanlineSize(tif));
    uint32_t strips = TIFFNumberOfStrips(tif);
    for (uint32_t k = 0; k < strips; k++) {
        size_t first = static_cast<size_t>(k) * rowsPerStrip;
        size_t rows = std::min<size_t>(rowsPerStrip, static_cast<size_t>(s.Height) - first);
        // libtiff may encode in place, so each strip goes through a copy.
        std::vector<uint8_t> strip(pixels.begin() + static_cast<std::ptrdiff_t>(first * rowBytes),
                                   pixels.begin() + static_cast<std::ptrdiff_t>((first + rows) * rowBytes));
        if (TIFFWriteEncodedStrip(tif, k, strip.data(), static_cast<tmsize_t>(strip.size())) < 0) return false;
    }
    return true;
}

std::vector<uint8_t> RenderImage(const TestImage& s) {
    size_t rowBytes = static_cast<size_t>((static_cast<int64_t>(s.Width) * PixelBitsOf(s.PixelDepth) + 7) / 8);
    std::vector<uint8_t> pixels(rowBytes * static_cast<size_t>(s.Height));
    for (int32_t y = 0; y < s.Height; y++) MakeFileRow(s, y, pixels.data() + rowBytes * static_cast<size_t>(y));
    return pixels;
}

bool SameImage(const TestImage& a, const TestImage& b) {
    return a.PixelDepth == b.PixelDepth && a.Kind == b.Kind && a.Width == b.Width && a.Height == b.Height;
}

bool WriteFromPixels(const InputFile& file, const std::vector<uint8_t>& pixels) {
    TIFF* tif = TIFFOpen(file.Path.c_str(), "w");
    if (tif == nullptr) {
        std::fprintf(stderr, "libtiff cannot create %s\n", file.Path.c_str());
        return false;
    }
    SetPixelFields(tif, file.Image);
    if (file.Image.PixelDepth == Depth::Palette8) SetGrayRampColorMap(tif);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, file.Compression);
    // The strip size libtiff's own tools pick (about 8 KiB), or every row in one.
    uint32_t rowsPerStrip = file.Layout == StripLayout::About8K ? TIFFDefaultStripSize(tif, 0)
                                                                 : static_cast<uint32_t>(file.Image.Height);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    bool ok = WriteStrips(tif, file.Image, rowsPerStrip, pixels);
    TIFFClose(tif);
    if (!ok) std::fprintf(stderr, "libtiff failed writing %s\n", file.Path.c_str());
    return ok;
}

}  // namespace

bool WritePeerFile(const InputFile& file) { return WriteFromPixels(file, RenderImage(file.Image)); }

bool WritePeerFiles(const std::vector<InputFile>& files) {
    std::vector<bool> done(files.size(), false);
    for (size_t i = 0; i < files.size(); i++) {
        if (done[i]) continue;
        std::vector<uint8_t> pixels = RenderImage(files[i].Image);
        for (size_t j = i; j < files.size(); j++) {
            if (done[j] || !SameImage(files[i].Image, files[j].Image)) continue;
            if (!WriteFromPixels(files[j], pixels)) return false;
            done[j] = true;
        }
    }
    return true;
}


void CatchPeerMessages() {
    TIFFSetWarningHandler(CountMessage);
    TIFFSetErrorHandler(CountMessage);
}

int32_t PeerMessageCount() { return MessageCount; }

void ResetPeerMessages() { MessageCount = 0; }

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

const char* LayoutName(StripLayout layout) {
    switch (layout) {
        case StripLayout::About8K: return "8K strips";
        case StripLayout::OneStrip: return "one strip";
        case StripLayout::Tiles256: return "256x256 tiles";
        default: return "1024x1024 tiles";
    }
}

namespace {

int32_t MessageCount = 0;

void CountMessage(const char*, const char*, va_list) { MessageCount++; }

void SetPixelFields(TIFF* tif, const TestImage& s) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(s.Width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(s.Height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, SampleBitsOf(s.PixelDepth));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, SamplesOf(s.PixelDepth));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG,
                 s.PixelDepth == Depth::Rgb24Planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
    switch (s.PixelDepth) {
        case Depth::Bilevel: TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE); break;
        case Depth::Palette8: TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE); break;
        case Depth::Rgb24:
        case Depth::Rgb48:
        case Depth::Rgb24Planar: TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB); break;
        case Depth::Grey8:
        case Depth::Grey16: TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK); break;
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

// Separate planes: each plane's strips after those of the plane before.
bool WritePlaneStrips(TIFF* tif, const TestImage& s, uint32_t rowsPerStrip, const std::vector<uint8_t>& pixels) {
    const int32_t samples = SamplesOf(s.PixelDepth);
    const uint32_t perPlane = TIFFNumberOfStrips(tif) / static_cast<uint32_t>(samples);
    for (uint32_t k = 0; k < TIFFNumberOfStrips(tif); k++) {
        const uint32_t p = k / perPlane;
        const size_t first = static_cast<size_t>(k % perPlane) * rowsPerStrip;
        const size_t rows = std::min<size_t>(rowsPerStrip, static_cast<size_t>(s.Height) - first);
        std::vector<uint8_t> strip(rows * static_cast<size_t>(s.Width));
        for (size_t i = 0; i < strip.size(); i++) strip[i] = pixels[(first * static_cast<size_t>(s.Width) + i) * samples + p];
        if (TIFFWriteEncodedStrip(tif, k, strip.data(), static_cast<tmsize_t>(strip.size())) < 0) return false;
    }
    return true;
}

// pixels: every file row of the image, top row first, one after the other.
bool WriteStrips(TIFF* tif, const TestImage& s, uint32_t rowsPerStrip, const std::vector<uint8_t>& pixels) {
    if (s.PixelDepth == Depth::Rgb24Planar) return WritePlaneStrips(tif, s, rowsPerStrip, pixels);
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

// Separate planes: each plane's tiles after those of the plane before,
// edge tiles padded with zeros.
bool WritePlaneTiles(TIFF* tif, const TestImage& s, const std::vector<uint8_t>& pixels, uint32_t side) {
    const int32_t samples = SamplesOf(s.PixelDepth);
    const size_t width = static_cast<size_t>(s.Width);
    std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(tif)));
    for (int32_t p = 0; p < samples; p++) {
        for (uint32_t y0 = 0; y0 < static_cast<uint32_t>(s.Height); y0 += side) {
            for (uint32_t x0 = 0; x0 < static_cast<uint32_t>(s.Width); x0 += side) {
                std::fill(tile.begin(), tile.end(), 0);
                for (uint32_t y = y0; y < y0 + side && y < static_cast<uint32_t>(s.Height); y++) {
                    for (uint32_t x = x0; x < x0 + side && x < static_cast<uint32_t>(s.Width); x++) {
                        tile[(y - y0) * side + (x - x0)] = pixels[(y * width + x) * samples + p];
                    }
                }
                if (TIFFWriteTile(tif, tile.data(), x0, y0, 0, static_cast<uint16_t>(p)) < 0) return false;
            }
        }
    }
    return true;
}

// Each tile from the rows it covers, edge tiles padded with zeros.
bool WriteTiles(TIFF* tif, const TestImage& s, const std::vector<uint8_t>& pixels, uint32_t side) {
    if (s.PixelDepth == Depth::Rgb24Planar) return WritePlaneTiles(tif, s, pixels, side);
    const size_t rowBytes = static_cast<size_t>(TIFFScanlineSize(tif));
    const size_t tileRow = static_cast<size_t>(TIFFTileRowSize(tif));
    const uint32_t bits = static_cast<uint32_t>(PixelBitsOf(s.PixelDepth));
    std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(tif)));
    for (uint32_t y0 = 0; y0 < static_cast<uint32_t>(s.Height); y0 += side) {
        for (uint32_t x0 = 0; x0 < static_cast<uint32_t>(s.Width); x0 += side) {
            std::fill(tile.begin(), tile.end(), 0);
            const size_t from = static_cast<size_t>(x0) * bits / 8;
            const size_t bytes = std::min(tileRow, rowBytes - from);
            for (uint32_t y = y0; y < y0 + side && y < static_cast<uint32_t>(s.Height); y++) {
                std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y * rowBytes + from), bytes,
                            tile.begin() + static_cast<std::ptrdiff_t>((y - y0) * tileRow));
            }
            if (TIFFWriteTile(tif, tile.data(), x0, y0, 0, 0) < 0) return false;
        }
    }
    return true;
}

std::vector<uint8_t> RenderImage(const TestImage& s) {
    size_t rowBytes = static_cast<size_t>((static_cast<int64_t>(s.Width) * FilePixelBitsOf(s.PixelDepth) + 7) / 8);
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
    if (file.Predictor != 1) TIFFSetField(tif, TIFFTAG_PREDICTOR, file.Predictor);
    bool ok = false;
    if (file.Layout == StripLayout::Tiles256 || file.Layout == StripLayout::Tiles1024) {
        const uint32_t side = file.Layout == StripLayout::Tiles256 ? 256 : 1024;
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, side);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, side);
        ok = WriteTiles(tif, file.Image, pixels, side);
    } else {
        // The strip size libtiff's own tools pick (about 8 KiB), or every row in one.
        uint32_t rowsPerStrip = file.Layout == StripLayout::About8K ? TIFFDefaultStripSize(tif, 0)
                                                                     : static_cast<uint32_t>(file.Image.Height);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
        ok = WriteStrips(tif, file.Image, rowsPerStrip, pixels);
    }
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

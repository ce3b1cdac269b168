// Greyscale of 2 to 16 bits, 16-bit colour, extra samples and separate
// planes, written by libtiff (and copied by tiffcp, in strips and in
// tiles): every read mode must give libtiff's own decoding of the file
// under the delivery rules. Grey values are indices into a ramp (reversed
// for WhiteIsZero), 2-bit values widened to a 4-bit bitmap; 16-bit samples
// become (v + 128) / 257; extra samples are dropped; 8-bit samples under
// Predictor 2 come differenced in strips, as stored, undone in tiles;
// 16-bit ones undone. Where the file has no alpha, the colours are also
// held against libtiff's RGBA interface.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "api_binding.h"
#include "bitmap_stride.h"
#include "peer_tools.h"
#include "raster_bitmap.h"
#include "read_call.h"
#include "temp_dir.h"

namespace {

struct Kind {
    const char* Name;
    uint16_t Photometric;
    uint16_t Bits;
    uint16_t Samples;      // all of them, extra samples included
    uint16_t Extra;        // ExtraSamples values written (0: no tag; a photometric's surplus samples stay unnamed)
    uint16_t Planar = 1;
    uint16_t Compression = COMPRESSION_NONE;
    uint16_t Predictor = 1;
    bool BigEndian = false;
    uint32_t Width = 37;
    uint32_t Height = 23;
    uint32_t RowsPerStrip = 5;
    const char* Tiffcp = nullptr;  // options of a tiffcp copy of the libtiff file, which is then read
    bool Tiled = false;            // the copy is in tiles (tiffcp -t): differencing comes undone
};

uint32_t ColourSamples(const Kind& k) {
    switch (k.Photometric) {
        case PHOTOMETRIC_RGB: return 3;
        case PHOTOMETRIC_SEPARATED: return 4;
        default: return 1;
    }
}

uint16_t DeliveredBits(const Kind& k) {
    switch (ColourSamples(k)) {
        case 3: return 24;
        case 4: return 32;
        default: return k.Bits == 16 ? 8 : (k.Bits == 8 ? 8 : 4);
    }
}

// Samples [row][column * samples + s], as libtiff decodes them.
using Samples = std::vector<std::vector<uint32_t>>;

std::vector<uint8_t> PackRow(const Kind& k, const std::vector<uint32_t>& values) {
    std::vector<uint8_t> row((values.size() * k.Bits + 7) / 8, 0);
    for (size_t i = 0; i < values.size(); i++) {
        uint32_t v = values[i];
        if (k.Bits == 16) {
            uint16_t native = static_cast<uint16_t>(v);
            std::memcpy(row.data() + 2 * i, &native, 2);
        } else if (k.Bits == 8) {
            row[i] = static_cast<uint8_t>(v);
        } else {
            size_t bit = i * k.Bits;
            row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | (v << (8 - k.Bits - bit % 8)));
        }
    }
    return row;
}

std::vector<uint32_t> UnpackRow(const Kind& k, const uint8_t* row, size_t count) {
    std::vector<uint32_t> values(count);
    for (size_t i = 0; i < count; i++) {
        if (k.Bits == 16) {
            uint16_t native;
            std::memcpy(&native, row + 2 * i, 2);
            values[i] = native;
        } else if (k.Bits == 8) {
            values[i] = row[i];
        } else {
            size_t bit = i * k.Bits;
            values[i] = (row[bit / 8] >> (8 - k.Bits - bit % 8)) & ((1u << k.Bits) - 1);
        }
    }
    return values;
}

// Random samples with runs, so that the compressions have work to do.
Samples MakeSamples(const Kind& k) {
    std::mt19937 random(k.Width * 131 + k.Bits * 7 + k.Samples);
    const uint32_t top = k.Bits == 16 ? 0xFFFFu : (1u << k.Bits) - 1;
    Samples s(k.Height, std::vector<uint32_t>(static_cast<size_t>(k.Width) * k.Samples));
    for (auto& row : s) {
        for (size_t i = 0; i < row.size(); i++) {
            row[i] = (random() % 4 == 0 && i >= k.Samples) ? row[i - k.Samples] : random() % (top + 1);
        }
    }
    // The extremes of the reduction to 8 bits: 0, 127, 128, 32895, 65535.
    if (k.Bits == 16) {
        const uint32_t edges[] = {0, 127, 128, 383, 384, 32895, 65407, 65408, 65535};
        for (size_t i = 0; i < sizeof edges / sizeof edges[0] && i < s[0].size(); i++) s[0][i] = edges[i];
    }
    return s;
}

std::string WriteLibtiff(const Kind& k, const Samples& s, const std::string& path) {
    TIFF* t = TIFFOpen(path.c_str(), k.BigEndian ? "wb" : "wl");
    if (t == nullptr) return "libtiff cannot create " + path;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, k.Width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, k.Height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, k.Bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, k.Samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, k.Photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, k.Planar);
    TIFFSetField(t, TIFFTAG_COMPRESSION, k.Compression);
    if (k.Predictor != PREDICTOR_NONE) TIFFSetField(t, TIFFTAG_PREDICTOR, k.Predictor);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, k.RowsPerStrip);
    if (k.Extra != 0) {
        std::vector<uint16_t> extra(k.Samples - ColourSamples(k), k.Extra);
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(extra.size()), extra.data());
    }
    if (k.Photometric == PHOTOMETRIC_PALETTE) {
        std::vector<uint16_t> map[3];
        for (int c = 0; c < 3; c++) {
            map[c].resize(size_t{1} << k.Bits);
            for (size_t i = 0; i < map[c].size(); i++) map[c][i] = static_cast<uint16_t>((i * 40503u + c * 9000u) & 0xFFFF);
        }
        TIFFSetField(t, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
    }
    // Plane by plane: libtiff writes a plane's rows in order.
    const uint16_t planes = k.Planar == PLANARCONFIG_CONTIG ? 1 : k.Samples;
    for (uint16_t p = 0; p < planes; p++) {
        for (uint32_t y = 0; y < k.Height; y++) {
            std::vector<uint32_t> values = s[y];
            if (planes > 1) {
                values.assign(k.Width, 0);
                for (uint32_t x = 0; x < k.Width; x++) values[x] = s[y][static_cast<size_t>(x) * k.Samples + p];
            }
            std::vector<uint8_t> row = PackRow(k, values);
            if (TIFFWriteScanline(t, row.data(), y, p) < 0) return "libtiff cannot write " + path;
        }
    }
    TIFFClose(t);
    return "";
}

// The samples of a file as libtiff decodes them.
// A tiled file tile by tile (TIFFReadTile), each tile's rows to the image's
// right edge, plane by plane.
std::string DecodeTiles(const Kind& k, TIFF* t, uint16_t planar, Samples* s) {
    uint32_t tw = 0, tl = 0;
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &tl);
    std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(t)));
    const size_t tileRow = static_cast<size_t>(TIFFTileRowSize(t));
    const uint16_t planes = planar == PLANARCONFIG_CONTIG ? 1 : k.Samples;
    const uint32_t perPixel = planar == PLANARCONFIG_CONTIG ? k.Samples : 1;
    for (uint16_t p = 0; p < planes; p++) {
        for (uint32_t y0 = 0; y0 < k.Height; y0 += tl) {
            for (uint32_t x0 = 0; x0 < k.Width; x0 += tw) {
                if (TIFFReadTile(t, tile.data(), x0, y0, 0, p) < 0) return "libtiff cannot read a tile";
                for (uint32_t y = y0; y < y0 + tl && y < k.Height; y++) {
                    std::vector<uint32_t> values = UnpackRow(k, tile.data() + (y - y0) * tileRow, tw * perPixel);
                    for (uint32_t x = x0; x < x0 + tw && x < k.Width; x++) {
                        for (uint32_t c = 0; c < perPixel; c++) {
                            (*s)[y][static_cast<size_t>(x) * k.Samples + p + c] = values[(x - x0) * perPixel + c];
                        }
                    }
                }
            }
        }
    }
    return "";
}

std::string DecodeLibtiff(const Kind& k, const std::string& path, Samples* s) {
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (t == nullptr) return "libtiff cannot open " + path;
    uint16_t planar = 1;
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    if (TIFFIsTiled(t)) {
        s->assign(k.Height, std::vector<uint32_t>(static_cast<size_t>(k.Width) * k.Samples));
        const std::string error = DecodeTiles(k, t, planar, s);
        TIFFClose(t);
        return error;
    }
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(t)));
    s->assign(k.Height, std::vector<uint32_t>(static_cast<size_t>(k.Width) * k.Samples));
    // Plane by plane: libtiff reads a plane's rows in order.
    const uint16_t planes = planar == PLANARCONFIG_CONTIG ? 1 : k.Samples;
    for (uint16_t p = 0; p < planes; p++) {
        for (uint32_t y = 0; y < k.Height; y++) {
            if (TIFFReadScanline(t, row.data(), y, p) < 0) {
                TIFFClose(t);
                return "libtiff cannot read " + path;
            }
            if (planar == PLANARCONFIG_CONTIG) {
                (*s)[y] = UnpackRow(k, row.data(), (*s)[y].size());
                continue;
            }
            std::vector<uint32_t> plane = UnpackRow(k, row.data(), k.Width);
            for (uint32_t x = 0; x < k.Width; x++) (*s)[y][static_cast<size_t>(x) * k.Samples + p] = plane[x];
        }
    }
    TIFFClose(t);
    return "";
}

uint32_t Reduced(const Kind& k, uint32_t v) { return k.Bits == 16 ? (v + 128) / 257 : v; }

// The colour samples a pixel delivers: reduced, and for 8-bit
// differencing, differenced again as the file stores them.
uint32_t DeliveredSample(const Kind& k, const Samples& s, uint32_t y, uint32_t x, uint32_t c) {
    uint32_t v = s[y][static_cast<size_t>(x) * k.Samples + c];
    if (k.Predictor == PREDICTOR_HORIZONTAL && k.Bits == 8 && !k.Tiled && x > 0)
        v = (v - s[y][static_cast<size_t>(x - 1) * k.Samples + c]) & 0xFF;
    return Reduced(k, v);
}

// The delivered samples of the whole image as a raster of the delivered
// depth: greys and palette indices as those of an 8- or 4-bit palette.
peerread::Raster DeliveredRaster(const Kind& k, const Samples& s) {
    const uint32_t bits = DeliveredBits(k);
    peerread::Raster raster;
    raster.Kind = bits == 24   ? peerread::RasterKind::Rgb
                  : bits == 32 ? peerread::RasterKind::Cmyk
                  : bits == 8  ? peerread::RasterKind::Palette8
                               : peerread::RasterKind::Palette4;
    raster.Width = k.Width;
    raster.Height = k.Height;
    const uint32_t colours = peerread::SamplesPerPixel(raster.Kind);
    for (uint32_t y = 0; y < k.Height; y++)
        for (uint32_t x = 0; x < k.Width; x++)
            for (uint32_t c = 0; c < colours; c++) raster.Samples.push_back(static_cast<uint8_t>(DeliveredSample(k, s, y, x, c)));
    return raster;
}

// The bottom-up bitmap of columns [x0, x1] and rows [y0, y1], every r-th.
std::vector<uint8_t> Expected(const Kind& k, const Samples& s, uint32_t r, uint32_t x0, uint32_t y0, uint32_t x1,
                              uint32_t y1) {
    return peerread::Part(peerread::BitmapOf(DeliveredRaster(k, s)), static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                          static_cast<int32_t>(x1), static_cast<int32_t>(y1), static_cast<int32_t>(r))
        .Bytes;
}

// The colour table: the grey ramp, or the file's map (high bytes).
std::vector<uint8_t> ExpectedTable(const Kind& k, const std::string& path) {
    const uint32_t bits = DeliveredBits(k);
    if (bits > 8) return {};
    const uint32_t entries = 1u << bits;
    std::vector<uint8_t> table(4 * entries, 0);
    const uint32_t used = 1u << (k.Bits == 16 ? 8 : k.Bits);
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (t != nullptr && k.Photometric == PHOTOMETRIC_PALETTE) TIFFGetField(t, TIFFTAG_COLORMAP, &red, &green, &blue);
    for (uint32_t i = 0; i < used; i++) {
        uint8_t* e = table.data() + 4 * i;
        if (red != nullptr) {
            e[0] = static_cast<uint8_t>(blue[i] >> 8);
            e[1] = static_cast<uint8_t>(green[i] >> 8);
            e[2] = static_cast<uint8_t>(red[i] >> 8);
            continue;
        }
        uint32_t v = (i * 255 + (used - 1) / 2) / (used - 1);
        if (k.Photometric == PHOTOMETRIC_MINISWHITE) v = 255 - v;
        e[0] = e[1] = e[2] = static_cast<uint8_t>(v);
    }
    if (t != nullptr) TIFFClose(t);
    return table;
}

// libtiff's RGBA interface against the delivered colours (no alpha, no
// differencing: what that interface shows is then the image itself).
// Not for 16-bit differenced tiles: libtiff's RGBA interface gives other
// values in their edge tiles than its own decoding of the tiles
// (TIFFReadTile, and tiffcp to an uncompressed copy), which the read is
// held against.
std::string CheckAgainstRgba(const Kind& k, const std::string& path, const ReadOutcome& whole) {
    if (k.Samples != ColourSamples(k) || (k.Predictor == PREDICTOR_HORIZONTAL && k.Bits == 8) ||
        k.Photometric == PHOTOMETRIC_SEPARATED || (k.Tiled && k.Predictor == PREDICTOR_HORIZONTAL)) {
        return "";
    }
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (t == nullptr) return "libtiff cannot open " + path;
    std::vector<uint32_t> rgba(static_cast<size_t>(k.Width) * k.Height);
    int ok = TIFFReadRGBAImageOriented(t, k.Width, k.Height, rgba.data(), ORIENTATION_TOPLEFT, 0);
    TIFFClose(t);
    if (!ok) return "libtiff's RGBA interface refuses " + path;
    const uint32_t bits = DeliveredBits(k);
    const size_t stride = static_cast<size_t>(BitmapRowStride(bits, k.Width));
    for (uint32_t y = 0; y < k.Height; y++) {
        const uint8_t* row = whole.Bits.data() + (k.Height - 1 - y) * stride;
        for (uint32_t x = 0; x < k.Width; x++) {
            uint8_t b, g, r;
            if (bits == 24) {
                b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
            } else {
                uint32_t index = bits == 8 ? row[x] : (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 15;
                const uint8_t* e = whole.Header.data() + 40 + 4 * index;
                b = e[0], g = e[1], r = e[2];
            }
            const uint32_t p = rgba[static_cast<size_t>(y) * k.Width + x];
            // For 16-bit grey that interface takes the high byte, where its
            // 16-bit RGB and the rule here take the nearest value: one apart
            // at most.
            const uint32_t slack = bits <= 8 && k.Bits == 16 ? 1 : 0;
            auto near = [slack](uint32_t ours, uint32_t theirs) { return ours <= theirs + slack && theirs <= ours + slack; };
            if (!near(r, TIFFGetR(p)) || !near(g, TIFFGetG(p)) || !near(b, TIFFGetB(p))) {
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs from libtiff's RGBA";
            }
        }
    }
    return "";
}

const Kind Kinds[] = {
    {"Grey2BlackIsZero", PHOTOMETRIC_MINISBLACK, 2, 1, 0},
    {"Grey2WhiteIsZeroLzwBig", PHOTOMETRIC_MINISWHITE, 2, 1, 0, 1, COMPRESSION_LZW, 1, true, 13, 9, 4},
    {"Grey2PackBitsOddWidths", PHOTOMETRIC_MINISBLACK, 2, 1, 0, 1, COMPRESSION_PACKBITS, 1, false, 15, 11, 3},
    {"Grey4WhiteIsZero", PHOTOMETRIC_MINISWHITE, 4, 1, 0, 1, COMPRESSION_PACKBITS},
    {"Grey4BlackIsZeroLzwBig", PHOTOMETRIC_MINISBLACK, 4, 1, 0, 1, COMPRESSION_LZW, 1, true},
    {"Grey8BlackIsZero", PHOTOMETRIC_MINISBLACK, 8, 1, 0},
    {"Grey8WhiteIsZeroLzwBig", PHOTOMETRIC_MINISWHITE, 8, 1, 0, 1, COMPRESSION_LZW, 1, true},
    {"Grey8LzwPredictor", PHOTOMETRIC_MINISBLACK, 8, 1, 0, 1, COMPRESSION_LZW, 2},
    {"Grey16", PHOTOMETRIC_MINISBLACK, 16, 1, 0},
    {"Grey16BigPackBits", PHOTOMETRIC_MINISBLACK, 16, 1, 0, 1, COMPRESSION_PACKBITS, 1, true},
    {"Grey16WhiteIsZeroLzwPredictorBig", PHOTOMETRIC_MINISWHITE, 16, 1, 0, 1, COMPRESSION_LZW, 2, true},
    {"Grey16LzwPredictor", PHOTOMETRIC_MINISBLACK, 16, 1, 0, 1, COMPRESSION_LZW, 2},
    {"Grey8Alpha", PHOTOMETRIC_MINISBLACK, 8, 2, EXTRASAMPLE_UNASSALPHA},
    {"Grey8AlphaLzwPredictorBig", PHOTOMETRIC_MINISBLACK, 8, 2, EXTRASAMPLE_ASSOCALPHA, 1, COMPRESSION_LZW, 2, true},
    {"Grey16AlphaPackBits", PHOTOMETRIC_MINISBLACK, 16, 2, EXTRASAMPLE_UNASSALPHA, 1, COMPRESSION_PACKBITS},
    {"Rgb16", PHOTOMETRIC_RGB, 16, 3, 0},
    {"Rgb16BigLzw", PHOTOMETRIC_RGB, 16, 3, 0, 1, COMPRESSION_LZW, 1, true},
    {"Rgb16LzwPredictor", PHOTOMETRIC_RGB, 16, 3, 0, 1, COMPRESSION_LZW, 2, false, 300, 12, 5},
    {"Rgb16BigPackBitsPredictor", PHOTOMETRIC_RGB, 16, 3, 0, 1, COMPRESSION_PACKBITS, 2, true},
    {"Rgba8", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_UNASSALPHA},
    {"Rgba8BigLzwPredictor", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_ASSOCALPHA, 1, COMPRESSION_LZW, 2, true},
    {"Rgba8PackBits", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_UNSPECIFIED, 1, COMPRESSION_PACKBITS},
    {"Rgb8TwoUnnamedExtras", PHOTOMETRIC_RGB, 8, 5, 0},
    {"Rgba16LzwPredictorBig", PHOTOMETRIC_RGB, 16, 4, EXTRASAMPLE_UNASSALPHA, 1, COMPRESSION_LZW, 2, true},
    {"Cmyk16", PHOTOMETRIC_SEPARATED, 16, 4, 0},
    {"Cmyk16LzwPredictorBig", PHOTOMETRIC_SEPARATED, 16, 4, 0, 1, COMPRESSION_LZW, 2, true},
    {"CmykAlpha8PackBits", PHOTOMETRIC_SEPARATED, 8, 5, EXTRASAMPLE_UNASSALPHA, 1, COMPRESSION_PACKBITS},
    {"Palette2", PHOTOMETRIC_PALETTE, 2, 1, 0},
    {"Palette2LzwBig", PHOTOMETRIC_PALETTE, 2, 1, 0, 1, COMPRESSION_LZW, 1, true, 13, 9, 4},
    {"Grey8OnePlane", PHOTOMETRIC_MINISBLACK, 8, 1, 0, 2},
    // Separate planes: read side by side, extra planes dropped.
    {"Rgb8Planes", PHOTOMETRIC_RGB, 8, 3, 0, 2},
    {"Rgb8PlanesOneStripEachLzw", PHOTOMETRIC_RGB, 8, 3, 0, 2, COMPRESSION_LZW, 1, false, 37, 23, 23},
    {"Rgb8PlanesPackBitsBig", PHOTOMETRIC_RGB, 8, 3, 0, 2, COMPRESSION_PACKBITS, 1, true, 37, 23, 4},
    {"Rgb8PlanesLzwPredictor", PHOTOMETRIC_RGB, 8, 3, 0, 2, COMPRESSION_LZW, 2, false, 41, 19, 6},
    {"Rgba8PlanesLzwBig", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_UNASSALPHA, 2, COMPRESSION_LZW, 1, true},
    {"Rgb16PlanesLzwPredictor", PHOTOMETRIC_RGB, 16, 3, 0, 2, COMPRESSION_LZW, 2, false, 300, 12, 5},
    {"Rgb16PlanesBig", PHOTOMETRIC_RGB, 16, 3, 0, 2, COMPRESSION_NONE, 1, true},
    {"Cmyk8PlanesPackBits", PHOTOMETRIC_SEPARATED, 8, 4, 0, 2, COMPRESSION_PACKBITS},
    {"GreyAlpha16PlanesLzw", PHOTOMETRIC_MINISBLACK, 16, 2, EXTRASAMPLE_ASSOCALPHA, 2, COMPRESSION_LZW},
    {"WidePlanesLzw", PHOTOMETRIC_RGB, 8, 3, 0, 2, COMPRESSION_LZW, 1, false, 5000, 7, 3},
    {"TiffcpRgb8SeparateLzw", PHOTOMETRIC_RGB, 8, 3, 0, 1, COMPRESSION_NONE, 1, false, 37, 23, 5,
     "-p separate -c lzw -r 4"},
    {"TiffcpRgba16PlanesPredictorBig", PHOTOMETRIC_RGB, 16, 4, EXTRASAMPLE_UNASSALPHA, 2, COMPRESSION_NONE, 1,
     false, 37, 23, 5, "-c lzw:2 -B"},
    // tiffcp's own writing: its LZW with differencing, and byte-order swaps.
    {"TiffcpGrey16LzwPredictor", PHOTOMETRIC_MINISBLACK, 16, 1, 0, 1, COMPRESSION_NONE, 1, false, 37, 23, 5,
     "-c lzw:2 -r 4"},
    {"TiffcpRgba16BigPackBits", PHOTOMETRIC_RGB, 16, 4, EXTRASAMPLE_UNASSALPHA, 1, COMPRESSION_NONE, 1, false, 37, 23,
     5, "-c packbits -B -r 3"},
    {"TiffcpGrey4Lzw", PHOTOMETRIC_MINISBLACK, 4, 1, 0, 1, COMPRESSION_NONE, 1, true, 37, 23, 5, "-c lzw -L"},
    // tiffcp's tiles of each kind, edge tiles on both sides, differencing
    // undone by the reader (8-bit samples too), separate planes tile by tile.
    {"TiffcpTilesGrey2", PHOTOMETRIC_MINISBLACK, 2, 1, 0, 1, COMPRESSION_NONE, 1, false, 37, 23, 5, "-t -w 16 -l 16"},
    {"TiffcpTilesGrey4LzwBig", PHOTOMETRIC_MINISWHITE, 4, 1, 0, 1, COMPRESSION_NONE, 1, false, 37, 23, 5,
     "-t -w 16 -l 16 -c lzw -B"},
    {"TiffcpTilesGrey8LzwPredictor", PHOTOMETRIC_MINISBLACK, 8, 1, 0, 1, COMPRESSION_NONE, 1, false, 37, 23, 5,
     "-t -w 32 -l 16 -c lzw:2"},
    {"TiffcpTilesGrey16LzwPredictorBig", PHOTOMETRIC_MINISBLACK, 16, 1, 0, 1, COMPRESSION_NONE, 1, false, 37, 23, 5,
     "-t -w 16 -l 16 -c lzw:2 -B"},
    {"TiffcpTilesRgb16PackBits", PHOTOMETRIC_RGB, 16, 3, 0, 1, COMPRESSION_NONE, 1, false, 37, 23, 5,
     "-t -w 16 -l 32 -c packbits"},
    {"TiffcpTilesRgba8LzwPredictor", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_UNASSALPHA, 1, COMPRESSION_NONE, 1, false, 37,
     23, 5, "-t -w 16 -l 16 -c lzw:2"},
    {"TiffcpTilesRgba16LzwPredictorBig", PHOTOMETRIC_RGB, 16, 4, EXTRASAMPLE_UNASSALPHA, 1, COMPRESSION_NONE, 1, false,
     37, 23, 5, "-t -w 16 -l 16 -c lzw:2 -B"},
    {"TiffcpTilesRgb8Planes", PHOTOMETRIC_RGB, 8, 3, 0, 2, COMPRESSION_NONE, 1, false, 37, 23, 5, "-t -w 16 -l 16"},
    {"TiffcpTilesRgb8PlanesLzwPredictor", PHOTOMETRIC_RGB, 8, 3, 0, 2, COMPRESSION_NONE, 1, false, 41, 19, 6,
     "-t -w 32 -l 16 -c lzw:2"},
    {"TiffcpTilesRgb16PlanesPackBitsBig", PHOTOMETRIC_RGB, 16, 3, 0, 2, COMPRESSION_NONE, 1, false, 37, 23, 5,
     "-t -w 16 -l 16 -c packbits -B"},
    {"TiffcpTilesRgba8PlanesLzw", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_UNASSALPHA, 2, COMPRESSION_NONE, 1, false, 37, 23,
     5, "-t -w 16 -l 16 -c lzw"},
    {"TiffcpTilesCmyk8PlanesPredictor", PHOTOMETRIC_SEPARATED, 8, 4, 0, 2, COMPRESSION_NONE, 1, false, 37, 23, 5,
     "-t -w 16 -l 16 -c lzw:2"},
    {"TiffcpTilesCmyk16", PHOTOMETRIC_SEPARATED, 16, 4, 0, 1, COMPRESSION_NONE, 1, false, 37, 23, 5, "-t -w 16 -l 16"},
    // Deflate tiles and planes: each tile's or plane strip's stream inflates
    // to its own rows (a tile's padded width, a plane's one sample).
    {"TiffcpTilesRgb8Deflate", PHOTOMETRIC_RGB, 8, 3, 0, 1, COMPRESSION_NONE, 1, false, 37, 23, 5,
     "-t -w 16 -l 16 -c zip"},
    {"TiffcpTilesGrey16DeflatePredictorBig", PHOTOMETRIC_MINISBLACK, 16, 1, 0, 1, COMPRESSION_NONE, 1, false, 37, 23,
     5, "-t -w 16 -l 32 -c zip:2 -B"},
    {"TiffcpTilesRgba8DeflatePredictor", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_UNASSALPHA, 1, COMPRESSION_NONE, 1, false,
     37, 23, 5, "-t -w 32 -l 16 -c zip:2"},
    {"TiffcpTilesRgb8PlanesDeflate", PHOTOMETRIC_RGB, 8, 3, 0, 2, COMPRESSION_NONE, 1, false, 37, 23, 5,
     "-t -w 16 -l 16 -c zip"},
    {"TiffcpTilesRgb16PlanesDeflatePredictorBig", PHOTOMETRIC_RGB, 16, 3, 0, 2, COMPRESSION_NONE, 1, false, 41, 19, 6,
     "-t -w 16 -l 16 -c zip:2 -B"},
    {"TiffcpTilesCmyk8PlanesDeflatePredictor", PHOTOMETRIC_SEPARATED, 8, 4, 0, 2, COMPRESSION_NONE, 1, false, 37, 23,
     5, "-t -w 32 -l 16 -c zip:2"},
    {"TiffcpRgb8SeparateDeflate", PHOTOMETRIC_RGB, 8, 3, 0, 1, COMPRESSION_NONE, 1, false, 37, 23, 5,
     "-p separate -c zip -r 4"},
    {"TiffcpRgba16PlanesDeflatePredictorBig", PHOTOMETRIC_RGB, 16, 4, EXTRASAMPLE_UNASSALPHA, 2, COMPRESSION_NONE, 1,
     false, 37, 23, 5, "-c zip:2 -B -r 3"},
    {"Rgb8PlanesDeflate", PHOTOMETRIC_RGB, 8, 3, 0, 2, COMPRESSION_ADOBE_DEFLATE, 1, false, 37, 23, 4},
    {"Grey16DeflatePredictorBig", PHOTOMETRIC_MINISBLACK, 16, 1, 0, 1, COMPRESSION_ADOBE_DEFLATE, 2, true, 300, 12, 5},
};

void PrintTo(const Kind& k, std::ostream* out) { *out << k.Name; }

// The file a case reads and libtiff's decoding of it, made once per case.
struct Made {
    std::string Path;
    Samples Decoded;
    std::string Error;
};

Made MakeFile(const Kind& k) {
    Made m;
    const std::string written = TempPath(std::string("kinds-") + k.Name + ".tif");
    m.Error = WriteLibtiff(k, MakeSamples(k), written);
    if (!m.Error.empty()) return m;
    m.Path = written;
    if (k.Tiffcp != nullptr) {
        m.Path = TempPath(std::string("kinds-") + k.Name + "-copy.tif");
        m.Error = peerread::RunTiffcp(k.Tiffcp, written, m.Path);
        if (!m.Error.empty()) return m;
    }
    m.Error = DecodeLibtiff(k, m.Path, &m.Decoded);
    return m;
}

Kind Effective(const Kind& k) {
    Kind e = k;
    // tiffcp keeps the kind; only what the case names of it changes.
    if (k.Tiffcp != nullptr && (std::string(k.Tiffcp).find("lzw:2") != std::string::npos ||
                              std::string(k.Tiffcp).find("zip:2") != std::string::npos)) {
        e.Predictor = 2;
    }
    if (k.Tiffcp != nullptr && std::string(k.Tiffcp).find("-t ") != std::string::npos) e.Tiled = true;
    return e;
}


class SampleKindRead : public ::testing::TestWithParam<Kind> {};

// Every read mode of the file against libtiff's decoding of it.
void CheckEveryMode(const Kind& k, const Made& m) {
    const uint16_t bits = DeliveredBits(k);
    const bool differenced = k.Predictor == PREDICTOR_HORIZONTAL && k.Bits == 8 && !k.Tiled;

    ReadOutcome query = QueryTiff(m.Path);
    ASSERT_EQ(0u, query.Status);
    EXPECT_EQ(bits, query.BitCount());
    EXPECT_EQ(differenced ? 2 : 1, query.Extra.Predictor);

    ReadOutcome whole = ReadTiff(m.Path);
    ASSERT_EQ(0u, whole.Status);
    EXPECT_EQ(Expected(k, m.Decoded, 1, 0, 0, k.Width - 1, k.Height - 1), whole.Bits);
    std::vector<uint8_t> table(whole.Header.begin() + 40, whole.Header.end());
    EXPECT_EQ(ExpectedTable(k, m.Path), table);
    EXPECT_EQ("", CheckAgainstRgba(k, m.Path, whole));

    // Bands of 3 rows from either end give the same rows.
    const int32_t stride = static_cast<int32_t>(BitmapRowStride(bits, k.Width));
    for (uint32_t mode : {ModeTopDown, ModeBottomUp}) {
        ReadOutcome band = ReadTiff(m.Path, mode, 1, 3 * stride);
        std::vector<std::vector<uint8_t>> bands;
        while (band.Status == StatusMoreToCome || band.Status == StatusOk) {
            bands.push_back(band.Bits);
            if (band.Status == StatusOk) break;
            band = ReadNextBand(3 * stride);
        }
        ASSERT_EQ(0u, band.Status) << mode;
        // Each band is bottom-up, filling its buffer from the start; top-down
        // bands come top first and the last is short, bottom-up ones come
        // bottom first and the first is short.
        std::vector<uint8_t> joined;
        const uint32_t shortRows = k.Height % 3 == 0 ? 3 : k.Height % 3;
        for (size_t i = 0; i < bands.size(); i++) {
            const size_t at = mode == ModeTopDown ? bands.size() - 1 - i : i;
            const bool isShort = mode == ModeTopDown ? at == bands.size() - 1 : at == 0;
            const size_t bytes = static_cast<size_t>(isShort ? shortRows : 3) * stride;
            joined.insert(joined.end(), bands[at].begin(), bands[at].begin() + bytes);
        }
        EXPECT_EQ(whole.Bits, joined) << "mode " << mode;
    }

    // Windows from column 0 and inside; reductions.
    struct Win {
        uint32_t X0, Y0, X1, Y1;
    };
    for (Win w : {Win{0, 2, k.Width / 2, k.Height - 3}, Win{3, 1, k.Width - 2, std::min(7u, k.Height - 1)},
                  Win{1, 0, 1, 0}}) {
        Api().SetWindow(w.X0, w.Y0, w.X1, w.Y1);
        const std::vector<uint8_t> expected = Expected(k, m.Decoded, 1, w.X0, w.Y0, w.X1, w.Y1);
        ReadOutcome win = ReadTiff(m.Path, ModeWindow, 1, static_cast<int32_t>(expected.size()));
        if (differenced && w.X0 > 0) {
            EXPECT_EQ(StatusPredictorReduced, win.Status);
            continue;
        }
        ASSERT_EQ(0u, win.Status) << w.X0 << "," << w.Y0;
        EXPECT_EQ(expected, win.Bits) << w.X0 << "," << w.Y0;
    }
    for (int32_t r : {2, 3, 7}) {
        ReadOutcome reduced = ReadTiff(m.Path, ModeTopDown, r);
        if (differenced) {
            EXPECT_EQ(StatusPredictorReduced, reduced.Status);
            continue;
        }
        ASSERT_EQ(0u, reduced.Status) << r;
        EXPECT_EQ(Expected(k, m.Decoded, static_cast<uint32_t>(r), 0, 0, (k.Width - 1) / r * r,
                           (k.Height - 1) / r * r),
                  reduced.Bits)
            << r;
    }
}

TEST_P(SampleKindRead, EveryModeGivesLibtiffsSamplesUnderTheDeliveryRules) {
    Made m = MakeFile(GetParam());
    ASSERT_EQ("", m.Error);
    CheckEveryMode(Effective(GetParam()), m);
}

INSTANTIATE_TEST_SUITE_P(Libtiff, SampleKindRead, ::testing::ValuesIn(Kinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return info.param.Name; });

// The kind of a file another writer made, as libtiff reads its tags.
bool KindOfFile(const std::string& path, Kind* k) {
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (t == nullptr) return false;
    uint16_t bits = 1, samples = 1, photometric = 1, planar = 1, compression = 1, predictor = 1;
    uint32_t width = 0, height = 0, rows = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rows);
    if (TIFFGetField(t, TIFFTAG_PREDICTOR, &predictor) != 1) predictor = 1;
    TIFFClose(t);
    *k = Kind{"", photometric, bits, samples, 0, planar, compression, predictor, false, width, height, rows};
    return width > 0 && height > 0;
}

// Files of ImageMagick and tifffile (those installed), each read in every
// mode to libtiff's decoding of it; the writers decide the layout.
TEST(WriterFiles, EveryModeGivesLibtiffsSamplesUnderTheDeliveryRules) {
    const std::string folder = TempPath("writer-files");
    const std::string error = peerread::RunWriterFiles(folder);
    ASSERT_EQ("", error);
    std::vector<std::string> names;
    std::ifstream list(folder + "/made.txt");
    for (std::string name; std::getline(list, name);) names.push_back(name);
    if (names.empty()) GTEST_SKIP() << "neither ImageMagick nor tifffile is installed";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Made m;
        m.Path = folder + "/" + name;
        Kind k;
        ASSERT_TRUE(KindOfFile(m.Path, &k));
        ASSERT_EQ("", DecodeLibtiff(k, m.Path, &m.Decoded));
        CheckEveryMode(k, m);
    }
}

}  // namespace

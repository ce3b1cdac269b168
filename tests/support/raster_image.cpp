#include "raster_image.h"

namespace peerread {

namespace {

// A small fixed generator, so rasters are the same on every platform.
struct Lcg {
    uint32_t State;
    uint32_t Next() {
        State = State * 1664525u + 1013904223u;
        return State >> 8;
    }
};

uint32_t SampleLimit(RasterKind kind) { return 1u << BitsPerSample(kind); }

std::vector<uint16_t> RandomColorMap(RasterKind kind, Lcg& lcg) {
    std::vector<uint16_t> map(3 * SampleLimit(kind));
    // Full 16-bit values, so a reader that keeps the low byte shows up.
    for (uint16_t& v : map) v = static_cast<uint16_t>(lcg.Next());
    return map;
}

}  // namespace

uint16_t SamplesPerPixel(RasterKind kind) {
    if (kind == RasterKind::Rgb) return 3;
    if (kind == RasterKind::Cmyk) return 4;
    return 1;
}

uint16_t BitsPerSample(RasterKind kind) {
    switch (kind) {
        case RasterKind::Palette4: return 4;
        case RasterKind::Palette8:
        case RasterKind::Rgb:
        case RasterKind::Cmyk: return 8;
        default: return 1;
    }
}

uint16_t PixelBits(RasterKind kind) { return static_cast<uint16_t>(SamplesPerPixel(kind) * BitsPerSample(kind)); }

uint16_t Photometric(RasterKind kind) {
    switch (kind) {
        case RasterKind::WhiteIsZero: return 0;
        case RasterKind::BlackIsZero: return 1;
        case RasterKind::Rgb: return 2;
        case RasterKind::Cmyk: return 5;
        default: return 3;
    }
}

bool IsPalette(RasterKind kind) {
    return kind == RasterKind::Palette1 || kind == RasterKind::Palette4 || kind == RasterKind::Palette8;
}

std::string KindName(RasterKind kind) {
    switch (kind) {
        case RasterKind::WhiteIsZero: return "WhiteIsZero";
        case RasterKind::BlackIsZero: return "BlackIsZero";
        case RasterKind::Palette1: return "Palette1";
        case RasterKind::Palette4: return "Palette4";
        case RasterKind::Palette8: return "Palette8";
        case RasterKind::Rgb: return "Rgb";
        case RasterKind::Cmyk: return "Cmyk";
    }
    return "Unknown";
}

Raster MakeRaster(RasterKind kind, uint32_t width, uint32_t height, uint32_t seed) {
    Raster r;
    r.Kind = kind;
    r.Width = width;
    r.Height = height;
    Lcg lcg{seed * 2654435761u + 12345u};
    r.Samples.resize(static_cast<size_t>(width) * height * SamplesPerPixel(kind));
    uint32_t limit = SampleLimit(kind);
    for (uint8_t& s : r.Samples) s = static_cast<uint8_t>(lcg.Next() % limit);
    if (IsPalette(kind)) r.ColorMap = RandomColorMap(kind, lcg);
    return r;
}

uint8_t SampleAt(const Raster& raster, uint32_t column, uint32_t row, uint32_t s) {
    size_t spp = SamplesPerPixel(raster.Kind);
    return raster.Samples[(static_cast<size_t>(row) * raster.Width + column) * spp + s];
}

std::vector<uint8_t> PackedRow(const Raster& raster, uint32_t row) {
    uint32_t bits = BitsPerSample(raster.Kind);
    size_t perRow = static_cast<size_t>(raster.Width) * SamplesPerPixel(raster.Kind);
    std::vector<uint8_t> out((perRow * bits + 7) / 8, 0);
    const uint8_t* samples = raster.Samples.data() + perRow * row;
    for (size_t i = 0; i < perRow; i++) {
        size_t bit = i * bits;
        out[bit / 8] = static_cast<uint8_t>(out[bit / 8] | (samples[i] << (8 - bits - bit % 8)));
    }
    return out;
}

std::vector<uint8_t> PackedRows(const Raster& raster) {
    std::vector<uint8_t> out;
    for (uint32_t y = 0; y < raster.Height; y++) {
        std::vector<uint8_t> row = PackedRow(raster, y);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

Raster Differenced(const Raster& raster) {
    Raster d = raster;
    uint32_t spp = SamplesPerPixel(raster.Kind);
    for (uint32_t y = 0; y < raster.Height; y++) {
        for (uint32_t x = 1; x < raster.Width; x++) {
            for (uint32_t s = 0; s < spp; s++) {
                size_t at = (static_cast<size_t>(y) * raster.Width + x) * spp + s;
                d.Samples[at] = static_cast<uint8_t>(raster.Samples[at] - raster.Samples[at - spp]);
            }
        }
    }
    return d;
}

}  // namespace peerread

#include "synthetic_image.h"

#include <cmath>
#include <cstring>

int32_t PixelBitsOf(Depth depth) {
    switch (depth) {
        case Depth::Bilevel: return 1;
        case Depth::Palette8:
        case Depth::Grey8:
        case Depth::Grey16: return 8;
        case Depth::Rgb24:
        case Depth::Rgb48:
        case Depth::Rgb24Planar: return 24;
        default: return 32;
    }
}

int32_t SamplesOf(Depth depth) {
    switch (depth) {
        case Depth::Rgb24:
        case Depth::Rgb48:
        case Depth::Rgb24Planar: return 3;
        case Depth::Cmyk32: return 4;
        default: return 1;
    }
}

int32_t SampleBitsOf(Depth depth) {
    switch (depth) {
        case Depth::Bilevel: return 1;
        case Depth::Grey16:
        case Depth::Rgb48: return 16;
        default: return 8;
    }
}

int32_t FilePixelBitsOf(Depth depth) { return SamplesOf(depth) * SampleBitsOf(depth); }

const char* DepthName(Depth depth) {
    switch (depth) {
        case Depth::Bilevel: return "1-bit";
        case Depth::Palette8: return "8-bit";
        case Depth::Rgb24: return "24-bit";
        case Depth::Grey8: return "8-bit grey";
        case Depth::Grey16: return "16-bit grey";
        case Depth::Rgb48: return "48-bit RGB";
        case Depth::Rgb24Planar: return "24-bit planar";
        default: return "32-bit";
    }
}

namespace {

struct SineTable {
    int8_t Value[256];
};

const SineTable& Sines() {
    static SineTable t = [] {
        SineTable s{};
        for (int i = 0; i < 256; i++) s.Value[i] = static_cast<int8_t>(std::lround(100.0 * std::sin(i * 6.283185307 / 256)));
        return s;
    }();
    return t;
}

uint32_t Mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

uint8_t Clamp(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// One sample of channel c: gradient + rings + stripes + noise, with a flat
// patch in the upper left quarter (a background or a scanned margin).
uint8_t NaturalSample(const TestImage& s, int32_t x, int32_t y, int32_t c, uint32_t noise) {
    if (x < s.Width / 3 && y < s.Height / 4) return static_cast<uint8_t>(200 - 40 * c);
    const int8_t* sine = Sines().Value;
    int64_t dx = x - s.Width / 2;
    int64_t dy = y - s.Height / 2;
    int32_t gradient = static_cast<int32_t>((int64_t{150} * x) / s.Width + (int64_t{90} * y) / s.Height) + 10 * c;
    int32_t rings = sine[static_cast<uint32_t>((dx * dx + dy * dy) >> 13) & 255] / 4;
    int32_t stripes = sine[static_cast<uint32_t>(x * 5 + y * 3 + 40 * c) & 255] / 8;
    return Clamp(gradient + rings + stripes + static_cast<int32_t>(noise & 3));
}

void BilevelRow(const TestImage& s, int32_t y, uint8_t* row) {
    std::memset(row, 0, static_cast<size_t>((s.Width + 7) / 8));
    for (int32_t x = 0; x < s.Width; x++) {
        uint32_t noise = Mix(static_cast<uint32_t>(y) * 0x9E3779B9u + static_cast<uint32_t>(x));
        // Dark shapes with ragged edges on a light page.
        int32_t v = NaturalSample(s, x, y, 0, 0) + static_cast<int32_t>(noise % 24) - 12;
        if (v < 110) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
}

void PaletteRow(const TestImage& s, int32_t y, uint8_t* row) {
    for (int32_t x = 0; x < s.Width; x++) {
        uint32_t noise = Mix(static_cast<uint32_t>(y) * 0x9E3779B9u + static_cast<uint32_t>(x));
        uint8_t v = NaturalSample(s, x, y, 0, noise);
        // The left half is posterised like a graphic, the right half keeps its tones.
        row[x] = x < s.Width / 2 ? static_cast<uint8_t>(v & 0xF0) : v;
    }
}

void SampleRow(const TestImage& s, int32_t y, uint8_t* row, int32_t samples) {
    for (int32_t x = 0; x < s.Width; x++) {
        uint32_t noise = Mix(static_cast<uint32_t>(y) * 0x9E3779B9u + static_cast<uint32_t>(x));
        for (int32_t c = 0; c < samples; c++) *row++ = NaturalSample(s, x, y, c, noise >> (2 * c));
    }
}

// 16-bit samples: the 8-bit ones widened, with low bits of their own, so
// that the reduction to 8 bits has work to do.
void WideRow(const TestImage& s, int32_t y, uint8_t* row, int32_t samples) {
    for (int32_t x = 0; x < s.Width; x++) {
        uint32_t noise = Mix(static_cast<uint32_t>(y) * 0x9E3779B9u + static_cast<uint32_t>(x));
        for (int32_t c = 0; c < samples; c++, row += 2) {
            uint16_t v = static_cast<uint16_t>(NaturalSample(s, x, y, c, noise >> (2 * c)) * 257 + (noise >> 8 & 0xFF) - 128);
            std::memcpy(row, &v, 2);
        }
    }
}

void RandomRow(const TestImage& s, int32_t y, uint8_t* row) {
    size_t n = static_cast<size_t>((static_cast<int64_t>(s.Width) * FilePixelBitsOf(s.PixelDepth) + 7) / 8);
    for (size_t i = 0; i < n; i++) row[i] = static_cast<uint8_t>(Mix(static_cast<uint32_t>(y) * 0x01000193u + static_cast<uint32_t>(i)));
}

}  // namespace

void MakeFileRow(const TestImage& image, int32_t y, uint8_t* row) {
    if (image.Kind == Content::Random) return RandomRow(image, y, row);
    switch (image.PixelDepth) {
        case Depth::Bilevel: return BilevelRow(image, y, row);
        case Depth::Palette8:
        case Depth::Grey8: return PaletteRow(image, y, row);
        case Depth::Grey16:
        case Depth::Rgb48: return WideRow(image, y, row, SamplesOf(image.PixelDepth));
        default: return SampleRow(image, y, row, SamplesOf(image.PixelDepth));
    }
}

#include "read/pixel_kinds.h"

#include "core/module_state.h"
#include "platform/memory.h"
#include "tiff/tiff_codes.h"

namespace {

// Bilevel images become 1-bit palette images with a two-colour map.
void MakeBilevelMap(ImageDescription& d, bool whiteIsZero) {
    d.ColorMap = static_cast<uint8_t*>(MemAlloc(6));
    if (d.ColorMap == nullptr) {
        Fail(StatusNoMemory);
        return;
    }
    d.ColorMapSize = 6;
    uint8_t first = whiteIsZero ? 255 : 0;
    for (int i = 0; i < 6; i++) d.ColorMap[i] = (i % 2 == 0) ? first : static_cast<uint8_t>(255 - first);
    d.Photometric = PhotometricPalette;
}

void MakeWhiteIsZeroMap(ImageDescription& d) { MakeBilevelMap(d, true); }
void MakeBlackIsZeroMap(ImageDescription& d) { MakeBilevelMap(d, false); }

// A table of `entries` colours, every one grey (the same value in all three
// thirds), zero past `used` (a 2-bit image in a 4-bit bitmap uses 4 of 16).
uint8_t* AllocateGreyTable(ImageDescription& d, uint32_t entries) {
    d.ColorMap = static_cast<uint8_t*>(MemAlloc(3 * entries));
    if (d.ColorMap == nullptr) {
        Fail(StatusNoMemory);
        return nullptr;
    }
    d.ColorMapSize = 3 * entries;
    for (uint32_t i = 0; i < 3 * entries; i++) d.ColorMap[i] = 0;
    return d.ColorMap;
}

// The grey ramp of stored values of `bits` bits: entry i is i x 255 /
// (2^bits - 1) rounded, reversed for WhiteIsZero; the samples themselves
// are delivered as stored. 16-bit samples come reduced to 8 bits and take
// the 8-bit ramp.
void MakeGreyRamp(ImageDescription& d) {
    const uint32_t bits = d.BitsPerSample[0] < 8 ? d.BitsPerSample[0] : 8;
    const uint32_t used = 1u << bits;
    const uint32_t entries = 1u << d.DeliveredBits;
    uint8_t* map = AllocateGreyTable(d, entries);
    if (map == nullptr) return;
    const bool reversed = d.Photometric == PhotometricWhiteIsZero;
    for (uint32_t i = 0; i < used; i++) {
        uint32_t v = (i * 255 + (used - 1) / 2) / (used - 1);
        uint8_t g = static_cast<uint8_t>(reversed ? 255 - v : v);
        map[i] = g;
        map[entries + i] = g;
        map[2 * entries + i] = g;
    }
}

// A 2-bit palette's four colours as the first of a 4-bit bitmap's sixteen.
void WidenTwoBitMap(ImageDescription& d) {
    uint8_t* given = d.ColorMap;
    d.ColorMap = nullptr;
    uint8_t* map = AllocateGreyTable(d, 16);
    if (map != nullptr) {
        for (uint32_t third = 0; third < 3; third++) {
            for (uint32_t i = 0; i < 4; i++) map[16 * third + i] = given[4 * third + i];
        }
    }
    MemFree(given);
}

// Extra samples (ExtraSamples, or more samples than the colours need) are
// AnyValue where they are dropped on delivery; Planar AnyValue where
// separate planes are interleaved. 16-bit samples are reduced to 8 bits.
const PixelKindRow Kinds[] = {
    {PhotometricWhiteIsZero, 1, 1, 0, 1, StatusOk, 1, 0, MakeWhiteIsZeroMap, 0},
    {PhotometricWhiteIsZero, 1, 2, 0, 1, StatusOk, 4, 0, MakeGreyRamp, 1},
    {PhotometricWhiteIsZero, 1, 4, 0, 1, StatusOk, 4, 0, MakeGreyRamp, 1},
    {PhotometricWhiteIsZero, 1, 8, AnyValue, AnyValue, StatusOk, 8, 0, MakeGreyRamp, 1},
    {PhotometricWhiteIsZero, 1, 16, AnyValue, AnyValue, StatusOk, 8, 0, MakeGreyRamp, 1},
    {PhotometricBlackIsZero, 1, 1, 0, 1, StatusOk, 1, 0, MakeBlackIsZeroMap, 0},
    {PhotometricBlackIsZero, 1, 2, 0, 1, StatusOk, 4, 0, MakeGreyRamp, 1},
    {PhotometricBlackIsZero, 1, 4, 0, 1, StatusOk, 4, 0, MakeGreyRamp, 1},
    {PhotometricBlackIsZero, 1, 8, AnyValue, AnyValue, StatusOk, 8, 0, MakeGreyRamp, 1},
    {PhotometricBlackIsZero, 1, 16, AnyValue, AnyValue, StatusOk, 8, 0, MakeGreyRamp, 1},
    {PhotometricRgb, 3, 8, 0, 1, StatusOk, 24, 0, nullptr, 0},
    {PhotometricRgb, 3, 8, AnyValue, AnyValue, StatusOk, 24, 0, nullptr, 1},
    {PhotometricRgb, 3, 16, AnyValue, AnyValue, StatusOk, 24, 0, nullptr, 1},
    {PhotometricPalette, 1, 1, 0, 1, StatusOk, 1, 1, nullptr, 0},
    {PhotometricPalette, 1, 2, 0, 1, StatusOk, 4, 1, WidenTwoBitMap, 1},
    {PhotometricPalette, 1, 4, 0, 1, StatusOk, 4, 1, nullptr, 0},
    {PhotometricPalette, 1, 8, 0, 1, StatusOk, 8, 1, nullptr, 0},
    {PhotometricMask, AnyValue, AnyValue, AnyValue, AnyValue, StatusUnsupported, 0, 0, nullptr, 0},
    {PhotometricSeparated, 4, 8, 0, 1, StatusOk, 32, 0, nullptr, 0},
    {PhotometricSeparated, 4, 8, AnyValue, AnyValue, StatusOk, 32, 0, nullptr, 1},
    {PhotometricSeparated, 4, 16, AnyValue, AnyValue, StatusOk, 32, 0, nullptr, 1},
};

// No PhotometricInterpretation: guessed from the colour samples, one
// BlackIsZero and three RGB, as libtiff's RGBA interface does; any other
// number stays not given. A file that names extra samples is not guessed
// at: which of its samples are colours is left to its photometric.
void GuessPhotometric(ImageDescription& d) {
    if (d.Photometric != PhotometricNotGiven || d.ExtraSampleCount != 0) return;
    if (d.SamplesPerPixel == 1) d.Photometric = PhotometricBlackIsZero;
    if (d.SamplesPerPixel == 3) d.Photometric = PhotometricRgb;
}

bool SamplesUnsigned(const ImageDescription& d) {
    for (uint16_t format : d.SampleFormat) {
        if (format != 0 && format != SampleFormatUnsigned) return false;
    }
    return true;
}

bool Matches(uint8_t wanted, uint32_t value) { return wanted == AnyValue || wanted == value; }

bool BitsAre(const ImageDescription& d, uint8_t bits) {
    if (bits == AnyValue) return true;
    for (uint32_t i = 0; i < d.SamplesPerPixel && i < 4; i++) {
        if (d.BitsPerSample[i] != bits) return false;
    }
    return true;
}

// Samples past the colours that the row names are extra samples, whether
// or not ExtraSamples says so. Separate planes of one sample are contiguous.
bool KindMatches(const PixelKindRow& k, const ImageDescription& d) {
    if (k.SamplesPerPixel == AnyValue) return true;
    if (d.SamplesPerPixel < k.SamplesPerPixel || !BitsAre(d, k.BitsPerSample) || d.BitsPerSampleUneven) return false;
    const uint32_t extras = d.SamplesPerPixel - k.SamplesPerPixel;
    const uint32_t planar = d.SamplesPerPixel == 1 || d.PlanarConfiguration == 0 ? 1 : d.PlanarConfiguration;
    return (extras == 0 || k.ExtraSamples == AnyValue) && Matches(k.Planar, planar);
}

}  // namespace

void CheckPixelKind(ImageDescription& d) {
    GuessPhotometric(d);
    bool named = false;
    bool takesMap = false;
    for (const PixelKindRow& k : Kinds) {
        if (k.Photometric != d.Photometric) continue;
        // A refusing row that takes any kind decides before the map is looked at.
        if (k.Refused != StatusOk && k.SamplesPerPixel == AnyValue) return Fail(k.Refused);
        named = true;
        takesMap = takesMap || k.FileMap != 0;
    }
    if (!named) return Fail(StatusMalformed);
    if (!takesMap && d.ColorMapSize != 0) return Fail(StatusMalformed);
    const PixelKindRow* kind = nullptr;
    for (const PixelKindRow& k : Kinds) {
        if (k.Photometric == d.Photometric && KindMatches(k, d)) {
            kind = &k;
            break;
        }
    }
    if (kind == nullptr) return Fail(StatusUnsupported);
    if (kind->Refused != StatusOk) return Fail(kind->Refused);
    if (kind->UnsignedOnly && !SamplesUnsigned(d)) return Fail(StatusUnsupported);
    if (kind->FileMap && d.ColorMapSize != 3u * (1u << kind->BitsPerSample)) return Fail(StatusMalformed);
    d.DeliveredBits = kind->DeliveredBits;
    if (kind->MakeTable != nullptr) kind->MakeTable(d);
}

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

const PixelKindRow Kinds[] = {
    {PhotometricWhiteIsZero, 1, 1, 0, 1, StatusOk, 1, 0, MakeWhiteIsZeroMap},
    {PhotometricBlackIsZero, 1, 1, 0, 1, StatusOk, 1, 0, MakeBlackIsZeroMap},
    {PhotometricRgb, 3, 8, 0, 1, StatusOk, 24, 0, nullptr},
    {PhotometricPalette, 1, 1, 0, 1, StatusOk, 1, 1, nullptr},
    {PhotometricPalette, 1, 4, 0, 1, StatusOk, 4, 1, nullptr},
    {PhotometricPalette, 1, 8, 0, 1, StatusOk, 8, 1, nullptr},
    {PhotometricMask, AnyValue, AnyValue, AnyValue, AnyValue, StatusUnsupported, 0, 0, nullptr},
    {PhotometricSeparated, 4, 8, 0, 1, StatusOk, 32, 0, nullptr},
};

// No PhotometricInterpretation: guessed from the colour samples, one
// BlackIsZero and three RGB, as libtiff's RGBA interface does; any other
// number stays not given. Files with extra samples are not delivered yet and
// keep their refusal, so their samples are not guessed at.
void GuessPhotometric(ImageDescription& d) {
    if (d.Photometric != PhotometricNotGiven || d.ExtraSampleCount != 0) return;
    if (d.SamplesPerPixel == 1) d.Photometric = PhotometricBlackIsZero;
    if (d.SamplesPerPixel == 3) d.Photometric = PhotometricRgb;
}

bool Matches(uint8_t wanted, uint32_t value) { return wanted == AnyValue || wanted == value; }

bool BitsAre(const ImageDescription& d, uint8_t bits) {
    if (bits == AnyValue) return true;
    for (uint32_t i = 0; i < d.SamplesPerPixel && i < 4; i++) {
        if (d.BitsPerSample[i] != bits) return false;
    }
    return true;
}

// Extra samples and separate planes are not read yet: every file has none
// and its samples side by side.
bool KindMatches(const PixelKindRow& k, const ImageDescription& d) {
    return Matches(k.SamplesPerPixel, d.SamplesPerPixel) && BitsAre(d, k.BitsPerSample) &&
           Matches(k.ExtraSamples, 0) && Matches(k.Planar, 1);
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
    if (kind->FileMap && d.ColorMapSize != 3u * (1u << kind->BitsPerSample)) return Fail(StatusMalformed);
    d.DeliveredBits = kind->DeliveredBits;
    if (kind->MakeTable != nullptr) kind->MakeTable(d);
}

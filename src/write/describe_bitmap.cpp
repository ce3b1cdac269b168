#include "write/describe_bitmap.h"

#include "core/module_state.h"
#include "tiff/tiff_codes.h"
#include "write/writer_state.h"

namespace {

constexpr uint32_t ResolutionDenominator = 100;

struct DepthRow {
    uint16_t BitCount;
    uint8_t BitsPerSample;
    uint8_t SamplesPerPixel;
    uint8_t Photometric;
    uint16_t ColorMapSize;
};

constexpr DepthRow Depths[] = {
    {1, 1, 1, PhotometricPalette, 6},
    {4, 4, 1, PhotometricPalette, 48},
    {8, 8, 1, PhotometricPalette, 768},
    {24, 8, 3, PhotometricRgb, 0},
    {32, 8, 4, PhotometricSeparated, 0},
};

const DepthRow* FindDepth(uint16_t bitCount) {
    for (const DepthRow& row : Depths) {
        if (row.BitCount == bitCount) return &row;
    }
    return nullptr;
}

void DescribeDepth(const DepthRow& depth, const TIFFExtraInfo& extra) {
    ImageDescription& d = Writer.Description;
    for (uint8_t i = 0; i < depth.SamplesPerPixel; i++) d.BitsPerSample[i] = depth.BitsPerSample;
    d.SamplesPerPixel = depth.SamplesPerPixel;
    d.Photometric = depth.Photometric;
    d.ColorMapSize = depth.ColorMapSize;
    if (depth.Photometric == PhotometricSeparated) {
        for (uint32_t i = 0; i < 4; i++) d.DotRange[i] = {extra.DotRange[i].Low, extra.DotRange[i].High};
        // The first pair is written as given; one that the reader refuses
        // (its 0 % dot at or above a 100 % dot beyond a byte) is not stored.
        const DotRangePair& ink = d.DotRange[0];
        if (ink.Low >= ink.High && ink.High > 255) Fail(StatusMalformed);
    }
}

// Pixels per metre, stored as pixels per centimetre over 100. A negative value
// means nothing: it is stored as 0, what hosts give for an unknown resolution.
uint32_t StoredResolution(int32_t pelsPerMeter) {
    return pelsPerMeter < 0 ? 0 : static_cast<uint32_t>(pelsPerMeter);
}

}  // namespace

void DescribeBitmap(const BitmapHeader& header, const TIFFExtraInfo& extra) {
    const DepthRow* depth = FindDepth(header.BitCount);
    if (depth != nullptr) {
        DescribeDepth(*depth, extra);
    } else {
        Fail(StatusMalformed);
    }
    if (header.Width <= 0 || header.Height <= 0) Fail(StatusMalformed);
    ImageDescription& d = Writer.Description;
    d.ImageWidth = static_cast<uint32_t>(header.Width);
    d.ImageLength = static_cast<uint32_t>(header.Height);
    d.ResolutionUnit = ResolutionCentimetre;
    d.XResolution = {StoredResolution(header.XPelsPerMeter), ResolutionDenominator};
    d.YResolution = {StoredResolution(header.YPelsPerMeter), ResolutionDenominator};
}

void CheckPart(const BitmapHeader& header) {
    const ImageDescription& d = Writer.Description;
    if (d.ImageLength == 0) Fail(StatusMalformed);
    const DepthRow* depth = FindDepth(header.BitCount);
    // 24 and 32 bits share a colour-map size of 0; their rows differ, so the
    // sample count must match too.
    bool fits = depth != nullptr && depth->ColorMapSize == d.ColorMapSize &&
                depth->SamplesPerPixel == d.SamplesPerPixel && static_cast<uint32_t>(header.Width) == d.ImageWidth &&
                StoredResolution(header.XPelsPerMeter) == d.XResolution.Numerator &&
                StoredResolution(header.YPelsPerMeter) == d.YResolution.Numerator;
    if (!fits) Overrule(Outranks::PartMismatch, StatusPartMismatch);
}

#include "read/validate_description.h"

#include "core/module_state.h"
#include "platform/memory.h"
#include "read/reader_state.h"
#include "tiff/file_row.h"
#include "tiff/tiff_codes.h"

namespace {

void ApplyDefaults(ImageDescription& d) {
    if (d.BitsPerSample[0] == 0) d.BitsPerSample[0] = 1;
    // Neither SamplesPerPixel nor BitsPerSample given: one sample, as TIFF
    // defines it (a bilevel file may leave both out).
    if (d.SamplesPerPixel == 0) d.SamplesPerPixel = 1;
    if (d.FillOrder == 0) d.FillOrder = FillOrderHighFirst;
    if (d.Compression == 0) d.Compression = CompressionNone;
    if (d.RowsPerStrip == 0) d.RowsPerStrip = AllRowsInOneStrip;
    if (d.ResolutionUnit == 0) d.ResolutionUnit = ResolutionInch;
}

// No PhotometricInterpretation: guessed from the colour samples, one
// BlackIsZero and three RGB, as libtiff's RGBA interface does; any other
// number stays not given. Files with extra samples are not delivered yet and
// keep their refusal, so their samples are not guessed at.
void GuessPhotometric(ImageDescription& d) {
    if (d.Photometric != PhotometricNotGiven || d.ExtraSampleCount != 0) return;
    if (d.SamplesPerPixel == 1) d.Photometric = PhotometricBlackIsZero;
    if (d.SamplesPerPixel == 3) d.Photometric = PhotometricRgb;
}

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

bool BitsAre(const ImageDescription& d, uint8_t bits, uint32_t samples) {
    if (d.SamplesPerPixel != samples) return false;
    for (uint32_t i = 0; i < samples; i++) {
        if (d.BitsPerSample[i] != bits) return false;
    }
    return true;
}

void CheckPhotometric(ImageDescription& d) {
    switch (d.Photometric) {
        case PhotometricWhiteIsZero:
        case PhotometricBlackIsZero:
            if (d.ColorMapSize != 0) return Fail(StatusMalformed);
            if (!BitsAre(d, 1, 1)) return Fail(StatusUnsupported);
            return MakeBilevelMap(d, d.Photometric == PhotometricWhiteIsZero);
        case PhotometricRgb:
            if (d.ColorMapSize != 0) return Fail(StatusMalformed);
            if (!BitsAre(d, 8, 3)) return Fail(StatusUnsupported);
            return;
        case PhotometricPalette: {
            if (d.SamplesPerPixel != 1) return Fail(StatusUnsupported);
            uint8_t bits = d.BitsPerSample[0];
            if (bits != 1 && bits != 4 && bits != 8) return Fail(StatusUnsupported);
            if (d.ColorMapSize != 3u * (1u << bits)) return Fail(StatusMalformed);
            return;
        }
        case PhotometricMask: return Fail(StatusUnsupported);
        case PhotometricSeparated:
            if (d.ColorMapSize != 0) return Fail(StatusMalformed);
            if (!BitsAre(d, 8, 4)) return Fail(StatusUnsupported);
            return;
        default: return Fail(StatusMalformed);
    }
}

void CheckCompression(const ImageDescription& d) {
    if (d.Compression == CompressionGroup3) Fail(StatusGroup3Fax);
    if (d.Compression == CompressionGroup4) Fail(StatusGroup4Fax);
}

void CheckResolutionUnit(ImageDescription& d) {
    if (d.ResolutionUnit >= 4) return Fail(StatusMalformed);
    if (d.ResolutionUnit == ResolutionNoUnit) return;
    if (d.XResolution.Denominator == 0) d.XResolution = Rational{0, 1};
    if (d.YResolution.Denominator == 0) d.YResolution = Rational{0, 1};
}

// A single uncompressed strip may leave out its byte count: rows times the
// bytes of one row. Sizes past 32 bits saturate; the strip reads short then.
void DeriveStripByteCount(ImageDescription& d) {
    if (d.StripCount != 1 || d.Compression != CompressionNone) return Fail(StatusMalformed);
    d.StripByteCounts = static_cast<uint64_t*>(MemAlloc(sizeof(uint64_t)));
    if (d.StripByteCounts == nullptr) return Fail(StatusNoMemory);
    uint64_t bits = 0;
    for (uint8_t b : d.BitsPerSample) bits += b;
    uint64_t rowBytes = FileRowBytes(bits, d.ImageWidth);
    uint64_t total = rowBytes * d.ImageLength;
    d.StripByteCounts[0] = total > UINT32_MAX ? UINT32_MAX : total;
}

}  // namespace

void ValidateDescription(int32_t reduction) {
    ImageDescription& d = Reader.Description;
    ApplyDefaults(d);
    GuessPhotometric(d);
    CheckPhotometric(d);
    if (StatusCode != StatusOk) return;
    const DotRangePair& ink = d.DotRange[0];
    if (ink.Low >= ink.High && ink.High > 255) return Fail(StatusMalformed);
    if (d.Predictor == PredictorHorizontal && reduction != 1) return Fail(StatusPredictorReduced);
    CheckCompression(d);
    if (StatusCode != StatusOk) return;
    if (d.ImageWidth == 0 || d.ImageLength == 0) return Fail(StatusMalformed);
    CheckResolutionUnit(d);
    if (StatusCode != StatusOk) return;
    if (d.StripCount == 0 || d.StripOffsets == nullptr) return Fail(StatusMalformed);
    if (d.StripByteCounts == nullptr) DeriveStripByteCount(d);
}

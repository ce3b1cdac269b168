#include "read/validate_description.h"

#include "core/module_state.h"
#include "platform/memory.h"
#include "read/decoder_table.h"
#include "read/chunk_map.h"
#include "read/pixel_kinds.h"
#include "read/tile_layout.h"
#include "read/reader_state.h"
#include "read/sample_stage.h"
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

void CheckCompression(const ImageDescription& d) {
    const DecoderRow* decoder = FindDecoder(d.Compression);
    if (decoder->RefusedEarly) Fail(decoder->Refused);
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
    uint64_t rowBytes = StoredRowBytes(d);
    uint64_t total = rowBytes * d.ImageLength;
    d.StripByteCounts[0] = total > UINT32_MAX ? UINT32_MAX : total;
}

}  // namespace

void ValidateDescription(int32_t reduction) {
    ImageDescription& d = Reader.Description;
    ApplyDefaults(d);
    CheckPixelKind(d);
    if (StatusCode == StatusOk) PlanSampleStage(d, Reader.Samples);
    if (StatusCode != StatusOk) return;
    const DotRangePair& ink = d.DotRange[0];
    if (ink.Low >= ink.High && ink.High > 255) return Fail(StatusMalformed);
    Reader.UndoDifferencing = 0;
    if (ImageIsTiled()) TakeOverDifferencing(d);
    if (d.Predictor == PredictorHorizontal && reduction != 1) return Fail(StatusPredictorReduced);
    CheckCompression(d);
    if (StatusCode != StatusOk) return;
    if (d.ImageWidth == 0 || d.ImageLength == 0) return Fail(StatusMalformed);
    CheckResolutionUnit(d);
    if (StatusCode != StatusOk) return;
    if (ImageIsTiled()) {
        CheckTileFields(d);
        if (StatusCode == StatusOk) FitSampleStageToTiles(d, Reader.Samples);
        return;
    }
    if (d.StripCount == 0 || d.StripOffsets == nullptr) return Fail(StatusMalformed);
    if (d.StripByteCounts == nullptr) DeriveStripByteCount(d);
}

#include "read/sample_stage.h"

#include "core/module_state.h"
#include "read/bit_pieces.h"
#include "read/plane_streams.h"
#include "read/reader_state.h"
#include "read/sample_conversion.h"
#include "tiff/file_row.h"
#include "tiff/tiff_codes.h"

namespace {

// Stored bytes taken from the decoder at once: whole units of every kind
// (a unit is at most 255 samples of 2 bytes).
constexpr uint32_t PieceBytes = 4096;
// Separate planes take as much of each, so that each switch of planes
// passes a whole piece.
constexpr uint32_t PlanePieceBytes = PieceBytes;

uint32_t PixelWidthOf(const ImageDescription& d) {
    switch (d.DeliveredBits) {
        case 24: return 3;
        case 32: return 4;
        default: return 1;
    }
}

// `units` pixels' samples from each kept plane (passed over where planes
// is null), plane 0 active again after.
bool TakePlanes(SampleStageRecord& s, uint8_t* const* planes, uint32_t units) {
    for (uint32_t k = 0; k < s.Planes; k++) {
        SwitchPlane(k);
        if (StatusCode != StatusOk || !s.Inner(planes != nullptr ? planes[k] : nullptr, units * s.SampleBytes)) {
            SwitchPlane(0);
            return false;
        }
    }
    SwitchPlane(0);
    return true;
}


// Row delivery began plane 0's row (BeginFileRow); the other planes begin
// theirs here.
bool StartRow(SampleStageRecord& s) {
    s.UnitsLeft = s.UnitsPerRow;
    for (uint16_t& v : s.Sum) v = 0;
    if (s.Planes > 1) BeginOtherPlaneRows();
    return StatusCode == StatusOk;
}

// Planes' samples of `units` pixels, interleaved into out.
bool TakeInterleaved(SampleStageRecord& s, uint8_t* out, uint32_t units) {
    uint8_t pieces[MostPlanes][PlanePieceBytes];
    uint8_t* planes[MostPlanes] = {pieces[0], pieces[1], pieces[2], pieces[3]};
    if (!TakePlanes(s, planes, units)) return false;
    InterleavePlanes(s, planes, out, units);
    return true;
}

// One unit decoded into Held: the last of a row that delivers fewer bytes
// than the others, or one of which fewer bytes are asked for than it has.
bool HoldOneUnit(SampleStageRecord& s) {
    uint8_t out[256];  // a unit delivers at most 4 bytes; sized for any Kept
    if (s.Planes > 1) {
        if (!TakeInterleaved(s, out, 1)) return false;
    } else {
        uint8_t in[2 * 255];
        if (!s.Inner(in, s.UnitIn)) return false;
        ConvertUnits(s, in, out, 1);
    }
    s.HeldCount = static_cast<uint8_t>(s.UnitsLeft == 1 ? s.LastUnitOut : s.UnitOut);
    for (uint32_t i = 0; i < s.HeldCount; i++) s.Held[i] = out[i];
    s.HeldAt = 0;
    s.UnitsLeft--;
    return true;
}

// Uncompressed units converted into dst where the strip input holds them;
// how many, 0 when none lie whole at hand.
uint32_t TakeViewedUnits(SampleStageRecord& s, uint8_t* dst, uint32_t units) {
    const uint8_t* at = nullptr;
    const uint32_t whole = ViewRawBytes(&at, units * s.UnitIn) / s.UnitIn;
    if (whole == 0) return 0;
    ConvertUnits(s, at, dst, whole);
    TakeViewedBytes(whole * s.UnitIn);
    return whole;
}

// Whole units straight into dst (passed over when dst is null); how many
// delivered bytes they gave, 0 when the next unit must go through Held.
bool TakeUnits(SampleStageRecord& s, uint8_t* dst, uint32_t n, uint32_t* gave) {
    uint64_t units = s.UnitsLeft;
    if (s.LastUnitOut != s.UnitOut) units--;  // the short last unit goes through Held
    uint64_t fit = n / s.UnitOut;
    if (fit < units) units = fit;
    const uint32_t piece = s.Planes > 1 ? PlanePieceBytes : PieceBytes;
    if (units > piece / s.UnitIn) units = piece / s.UnitIn;
    *gave = 0;
    if (units == 0) return true;
    const uint32_t m = static_cast<uint32_t>(units);
    if (s.Planes > 1 && dst == nullptr && !s.Undo) {
        if (!TakePlanes(s, nullptr, m)) return false;
    } else if (s.Planes > 1) {
        // Only differenced 16-bit samples are decoded to be dropped: half a
        // piece of 8-bit samples per plane.
        uint8_t sink[MostPlanes * PlanePieceBytes / 2];
        if (!TakeInterleaved(s, dst != nullptr ? dst : sink, m)) return false;
    } else if (dst == nullptr && !s.Undo) {
        if (!s.Inner(nullptr, m * s.UnitIn)) return false;
    } else if (const uint32_t viewed = s.Direct && dst != nullptr ? TakeViewedUnits(s, dst, m) : 0) {
        s.UnitsLeft -= viewed;
        *gave = viewed * s.UnitOut;
        return true;
    } else {
        uint8_t piece[PieceBytes];
        uint8_t sink[PieceBytes];
        if (!s.Inner(piece, m * s.UnitIn)) return false;
        ConvertUnits(s, piece, dst != nullptr ? dst : sink, m);
    }
    s.UnitsLeft -= m;
    *gave = m * s.UnitOut;
    return true;
}

}  // namespace

uint64_t StoredRowBytes(const ImageDescription& d) {
    const uint32_t samples = d.PlanarConfiguration == 2 ? 1 : d.SamplesPerPixel;
    return FileRowBytes(static_cast<uint64_t>(samples) * d.BitsPerSample[0], d.ImageWidth);
}

void PlanSampleStage(ImageDescription& d, SampleStageRecord& s) {
    s = SampleStageRecord{};
    s.Planes = 1;
    const uint32_t bits = d.BitsPerSample[0];
    const uint32_t kept = PixelWidthOf(d);
    if (bits == 16 && d.Predictor != PredictorNone && d.Predictor != PredictorHorizontal) {
        return Fail(StatusUnsupported);
    }
    const bool wide = bits == 16;
    const bool widen = bits == 2;
    const bool planar = d.PlanarConfiguration == 2 && d.SamplesPerPixel > 1;
    if (!wide && !widen && !planar && d.SamplesPerPixel == kept) return;
    s.Active = 1;
    s.Kept = static_cast<uint8_t>(kept);
    s.BigEndian = Reader.LittleEndian ? 0 : 1;
    if (widen) {
        s.SampleBytes = 0;
        s.UnitIn = 1;
        s.UnitOut = 2;
        s.UnitsPerRow = (static_cast<uint64_t>(d.ImageWidth) + 3) / 4;
        const uint64_t delivered = FileRowBytes(4, d.ImageWidth);
        s.LastUnitOut = static_cast<uint32_t>(delivered - 2 * (s.UnitsPerRow - 1));
        return;
    }
    s.SampleBytes = static_cast<uint8_t>(bits / 8);
    s.Planes = static_cast<uint8_t>(planar ? kept : 1);
    // A pixel's piece in each plane is one sample; each plane's piece
    // holds PieceBytes.
    s.UnitIn = planar ? s.SampleBytes : d.SamplesPerPixel * s.SampleBytes;
    s.UnitOut = kept;
    s.LastUnitOut = kept;
    s.UnitsPerRow = d.ImageWidth;
    // Differencing belongs to the compressions that define it (the decoder
    // table says which). Either way the delivered samples are not differenced.
    if (wide && d.Predictor == PredictorHorizontal) {
        s.Undo = FindDecoder(d.Compression)->Differences;
        d.Predictor = PredictorNone;
    }
}

void StartSampleStage(SampleStageRecord& s, ByteSourceFn inner, bool uncompressed) {
    s.Direct = uncompressed && s.Planes == 1 ? 1 : 0;
    s.UnitsLeft = 0;
    s.HeldAt = 0;
    s.HeldCount = 0;
    s.PendingBits = 0;
    s.PendingBitCount = 0;
    s.Inner = inner;
}

bool TakeStagedBytes(uint8_t* dst, uint32_t n) {
    SampleStageRecord& s = Reader.Samples;
    while (n > 0) {
        if (s.HeldAt < s.HeldCount) {
            uint32_t take = s.HeldCount - s.HeldAt;
            if (take > n) take = n;
            for (uint32_t i = 0; dst != nullptr && i < take; i++) dst[i] = s.Held[s.HeldAt + i];
            s.HeldAt = static_cast<uint8_t>(s.HeldAt + take);
            if (dst != nullptr) dst += take;
            n -= take;
            continue;
        }
        if (s.UnitsLeft == 0 && !StartRow(s)) return false;
        uint32_t gave = 0;
        if (!TakeUnits(s, dst, n, &gave)) return false;
        if (gave == 0 && !HoldOneUnit(s)) return false;
        if (dst != nullptr) dst += gave;
        n -= gave;
    }
    return true;
}

uint32_t ReadStagedBits(uint32_t n) {
    SampleStageRecord& s = Reader.Samples;
    return TakeBitPieces(s.PendingBits, s.PendingBitCount, n, [](uint32_t* byte) {
        uint8_t b = 0;
        if (!TakeStagedBytes(&b, 1)) return false;
        *byte = b;
        return true;
    });
}

#include "read/sample_stage.h"

#include "core/module_state.h"
#include "read/bit_pieces.h"
#include "read/reader_state.h"
#include "tiff/file_row.h"
#include "tiff/tiff_codes.h"

namespace {

// Stored bytes taken from the decoder at once: whole units of every kind
// (a unit is at most 255 samples of 2 bytes).
constexpr uint32_t PieceBytes = 4096;

uint32_t PixelWidthOf(const ImageDescription& d) {
    switch (d.DeliveredBits) {
        case 24: return 3;
        case 32: return 4;
        default: return 1;
    }
}

// Delivered bytes of `units` stored units, converted into out.
template <bool BigEndian, bool Undo>
void ReduceWide(SampleStageRecord& s, const uint8_t* in, uint8_t* out, uint32_t units) {
    const uint32_t kept = s.Kept;
    const uint32_t step = s.UnitIn;
    for (uint32_t u = 0; u < units; u++, in += step, out += kept) {
        for (uint32_t k = 0; k < kept; k++) {
            const uint8_t* p = in + 2 * k;
            uint32_t v = BigEndian ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8);
            if (Undo) {
                v = (v + s.Sum[k]) & 0xFFFFu;
                s.Sum[k] = static_cast<uint16_t>(v);
            }
            out[k] = static_cast<uint8_t>((v + 128) / 257);
        }
    }
}

void DropExtras(const SampleStageRecord& s, const uint8_t* in, uint8_t* out, uint32_t units) {
    const uint32_t kept = s.Kept;
    const uint32_t step = s.UnitIn;
    if (kept == 1) {
        for (uint32_t u = 0; u < units; u++) out[u] = in[u * step];
        return;
    }
    for (uint32_t u = 0; u < units; u++, in += step, out += kept) {
        for (uint32_t k = 0; k < kept; k++) out[k] = in[k];
    }
}

// Four 2-bit values into two bytes of two 4-bit indices each.
void WidenTwoBit(const uint8_t* in, uint8_t* out, uint32_t units) {
    for (uint32_t u = 0; u < units; u++) {
        const uint32_t b = in[u];
        out[2 * u] = static_cast<uint8_t>(((b >> 2) & 0x30) | ((b >> 4) & 0x03));
        out[2 * u + 1] = static_cast<uint8_t>(((b << 2) & 0x30) | (b & 0x03));
    }
}

void Convert(SampleStageRecord& s, const uint8_t* in, uint8_t* out, uint32_t units) {
    if (s.SampleBytes == 0) return WidenTwoBit(in, out, units);
    if (s.SampleBytes == 1) return DropExtras(s, in, out, units);
    if (s.BigEndian) {
        return s.Undo ? ReduceWide<true, true>(s, in, out, units) : ReduceWide<true, false>(s, in, out, units);
    }
    return s.Undo ? ReduceWide<false, true>(s, in, out, units) : ReduceWide<false, false>(s, in, out, units);
}

void StartRow(SampleStageRecord& s) {
    s.UnitsLeft = s.UnitsPerRow;
    for (uint16_t& v : s.Sum) v = 0;
}

// One unit decoded into Held: the last of a row that delivers fewer bytes
// than the others, or one of which fewer bytes are asked for than it has.
bool HoldOneUnit(SampleStageRecord& s) {
    uint8_t in[2 * 255];
    if (!s.Inner(in, s.UnitIn)) return false;
    uint8_t out[256];  // a unit delivers at most 4 bytes; sized for any Kept
    Convert(s, in, out, 1);
    s.HeldCount = static_cast<uint8_t>(s.UnitsLeft == 1 ? s.LastUnitOut : s.UnitOut);
    for (uint32_t i = 0; i < s.HeldCount; i++) s.Held[i] = out[i];
    s.HeldAt = 0;
    s.UnitsLeft--;
    return true;
}

// Whole units straight into dst (passed over when dst is null); how many
// delivered bytes they gave, 0 when the next unit must go through Held.
bool TakeUnits(SampleStageRecord& s, uint8_t* dst, uint32_t n, uint32_t* gave) {
    uint64_t units = s.UnitsLeft;
    if (s.LastUnitOut != s.UnitOut) units--;  // the short last unit goes through Held
    uint64_t fit = n / s.UnitOut;
    if (fit < units) units = fit;
    if (units > PieceBytes / s.UnitIn) units = PieceBytes / s.UnitIn;
    *gave = 0;
    if (units == 0) return true;
    const uint32_t m = static_cast<uint32_t>(units);
    if (dst == nullptr && !s.Undo) {
        if (!s.Inner(nullptr, m * s.UnitIn)) return false;
    } else {
        uint8_t piece[PieceBytes];
        uint8_t sink[PieceBytes];
        if (!s.Inner(piece, m * s.UnitIn)) return false;
        Convert(s, piece, dst != nullptr ? dst : sink, m);
    }
    s.UnitsLeft -= m;
    *gave = m * s.UnitOut;
    return true;
}

}  // namespace

uint64_t StoredRowBytes(const ImageDescription& d) {
    return FileRowBytes(static_cast<uint64_t>(d.SamplesPerPixel) * d.BitsPerSample[0], d.ImageWidth);
}

void PlanSampleStage(ImageDescription& d, SampleStageRecord& s) {
    s = SampleStageRecord{};
    const uint32_t bits = d.BitsPerSample[0];
    const uint32_t kept = PixelWidthOf(d);
    if (bits == 16 && d.Predictor != PredictorNone && d.Predictor != PredictorHorizontal) {
        return Fail(StatusUnsupported);
    }
    const bool wide = bits == 16;
    const bool widen = bits == 2;
    if (!wide && !widen && d.SamplesPerPixel == kept) return;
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
    s.UnitIn = d.SamplesPerPixel * s.SampleBytes;
    s.UnitOut = kept;
    s.LastUnitOut = kept;
    s.UnitsPerRow = d.ImageWidth;
    if (wide && d.Predictor == PredictorHorizontal) {
        s.Undo = 1;
        d.Predictor = PredictorNone;
    }
}

void StartSampleStage(SampleStageRecord& s, ByteSourceFn inner) {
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
        if (s.UnitsLeft == 0) StartRow(s);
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

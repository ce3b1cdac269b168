#include "read/sample_conversion.h"

#include <cstring>

#include "pixels/interleave_planes.h"
#include "pixels/narrow_samples.h"

namespace {

// The nearest 8-bit value of a 16-bit one, (v + 128) / 257, in a form that
// is exact for every v and vectorises: v x 255 + 32,895 stays below 2^24.
inline uint8_t Narrow(uint32_t v) { return static_cast<uint8_t>(((v << 8) - v + 32895) >> 16); }

template <bool BigEndian>
inline uint32_t Load16(const uint8_t* p) {
    return BigEndian ? (static_cast<uint32_t>(p[0]) << 8) | p[1] : p[0] | (static_cast<uint32_t>(p[1]) << 8);
}

inline bool MachineIsBigEndian() {
    const uint16_t probe = 1;
    uint8_t first;
    std::memcpy(&first, &probe, 1);
    return first == 0;
}

// A run of n samples with no extra ones between them.
template <bool BigEndian>
void NarrowRun(const uint8_t* in, uint8_t* out, uint32_t n) {
    NarrowSamples(in, out, n, MachineIsBigEndian() != BigEndian);
}

// Delivered bytes of `units` stored units, converted into out; Kept is the
// pixel's delivered samples, so the loop over them unrolls.
template <bool BigEndian, bool Undo, uint32_t Kept>
void ReduceWide(SampleStageRecord& s, const uint8_t* in, uint8_t* out, uint32_t units) {
    const uint32_t step = s.UnitIn;
    if (!Undo && step == 2 * Kept) {
        // No extra samples: one run of samples.
        return NarrowRun<BigEndian>(in, out, units * Kept);
    }
    if (!Undo) {
        for (uint32_t u = 0; u < units; u++) {
            for (uint32_t k = 0; k < Kept; k++) out[u * Kept + k] = Narrow(Load16<BigEndian>(in + u * step + 2 * k));
        }
        return;
    }
    uint32_t sum[Kept];
    for (uint32_t k = 0; k < Kept; k++) sum[k] = s.Sum[k];
    for (uint32_t u = 0; u < units; u++) {
        for (uint32_t k = 0; k < Kept; k++) {
            sum[k] = (sum[k] + Load16<BigEndian>(in + u * step + 2 * k)) & 0xFFFFu;
            out[u * Kept + k] = Narrow(sum[k]);
        }
    }
    for (uint32_t k = 0; k < Kept; k++) s.Sum[k] = static_cast<uint16_t>(sum[k]);
}

template <bool BigEndian, bool Undo>
void ReduceWideKept(SampleStageRecord& s, const uint8_t* in, uint8_t* out, uint32_t units) {
    switch (s.Kept) {
        case 1: return ReduceWide<BigEndian, Undo, 1>(s, in, out, units);
        case 3: return ReduceWide<BigEndian, Undo, 3>(s, in, out, units);
        default: return ReduceWide<BigEndian, Undo, 4>(s, in, out, units);
    }
}

template <uint32_t Kept>
void DropExtrasOf(const uint8_t* in, uint8_t* out, uint32_t units, uint32_t step) {
    for (uint32_t u = 0; u < units; u++) {
        for (uint32_t k = 0; k < Kept; k++) out[u * Kept + k] = in[u * step + k];
    }
}

void DropExtras(const SampleStageRecord& s, const uint8_t* in, uint8_t* out, uint32_t units) {
    switch (s.Kept) {
        case 1: return DropExtrasOf<1>(in, out, units, s.UnitIn);
        case 3: return DropExtrasOf<3>(in, out, units, s.UnitIn);
        default: return DropExtrasOf<4>(in, out, units, s.UnitIn);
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

// The k-th kept sample of `units` pixels from plane k's piece, each plane's
// samples SampleBytes wide, into interleaved pixels.
template <bool BigEndian, bool Undo>
void InterleaveWide(SampleStageRecord& s, uint8_t* const* planes, uint8_t* out, uint32_t units) {
    const uint32_t kept = s.Kept;
    for (uint32_t k = 0; k < kept; k++) {
        const uint8_t* p = planes[k];
        uint8_t* to = out + k;
        uint32_t sum = s.Sum[k];
        for (uint32_t u = 0; u < units; u++, p += 2, to += kept) {
            uint32_t v = Load16<BigEndian>(p);
            if (Undo) {
                v = (v + sum) & 0xFFFFu;
                sum = v;
            }
            *to = Narrow(v);
        }
        s.Sum[k] = static_cast<uint16_t>(sum);
    }
}

template <uint32_t Kept>
void InterleaveBytes(uint8_t* const* planes, uint8_t* out, uint32_t units) {
    for (uint32_t u = 0; u < units; u++) {
        for (uint32_t k = 0; k < Kept; k++) out[u * Kept + k] = planes[k][u];
    }
}

}  // namespace

void InterleavePlanes(SampleStageRecord& s, uint8_t* const* planes, uint8_t* out, uint32_t units) {
    if (s.SampleBytes == 1 && s.Kept == 3) return InterleaveThreePlanes(planes[0], planes[1], planes[2], out, units);
    if (s.SampleBytes == 1) return InterleaveBytes<4>(planes, out, units);
    if (s.BigEndian) {
        return s.Undo ? InterleaveWide<true, true>(s, planes, out, units) : InterleaveWide<true, false>(s, planes, out, units);
    }
    return s.Undo ? InterleaveWide<false, true>(s, planes, out, units) : InterleaveWide<false, false>(s, planes, out, units);
}


void ConvertUnits(SampleStageRecord& s, const uint8_t* in, uint8_t* out, uint32_t units) {
    if (s.SampleBytes == 0) return WidenTwoBit(in, out, units);
    if (s.SampleBytes == 1) return DropExtras(s, in, out, units);
    if (s.BigEndian) {
        return s.Undo ? ReduceWideKept<true, true>(s, in, out, units) : ReduceWideKept<true, false>(s, in, out, units);
    }
    return s.Undo ? ReduceWideKept<false, true>(s, in, out, units) : ReduceWideKept<false, false>(s, in, out, units);
}

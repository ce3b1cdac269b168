#include "read/differencing.h"

namespace {

void UndoBytes(uint8_t* p, uint32_t n, uint32_t stride) {
    for (uint32_t i = stride; i < n; i++) p[i] = static_cast<uint8_t>(p[i] + p[i - stride]);
}

// Samples packed from the most significant bit, several to a byte.
uint32_t PackedSample(const uint8_t* p, uint64_t bit, uint32_t bits) {
    return (static_cast<uint32_t>(p[bit / 8]) >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

void SetPackedSample(uint8_t* p, uint64_t bit, uint32_t bits, uint32_t v) {
    const uint32_t shift = static_cast<uint32_t>(8 - bits - bit % 8);
    const uint32_t mask = ((1u << bits) - 1) << shift;
    p[bit / 8] = static_cast<uint8_t>((p[bit / 8] & ~mask) | ((v << shift) & mask));
}

void UndoPacked(uint8_t* p, uint32_t samples, uint32_t stride, uint32_t bits) {
    for (uint32_t i = stride; i < samples; i++) {
        uint32_t v = PackedSample(p, static_cast<uint64_t>(i) * bits, bits) +
                     PackedSample(p, static_cast<uint64_t>(i - stride) * bits, bits);
        SetPackedSample(p, static_cast<uint64_t>(i) * bits, bits, v);
    }
}

}  // namespace

void UndoDifferencing(const DifferencedRow& row) {
    const uint64_t samples = static_cast<uint64_t>(row.Pixels) * row.Samples;
    if (samples > UINT32_MAX || row.Samples == 0) return;
    const uint32_t n = static_cast<uint32_t>(samples);
    if (row.SampleBits == 8) return UndoBytes(row.Bytes, n, row.Samples);
    if (row.SampleBits == 1 || row.SampleBits == 2 || row.SampleBits == 4) {
        return UndoPacked(row.Bytes, n, row.Samples, row.SampleBits);
    }
}

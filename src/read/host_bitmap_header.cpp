#include "read/host_bitmap_header.h"

#include "read/reader_state.h"
#include "tiff/little_endian.h"

namespace {

// Saturates a non-negative quotient to the int32 range.
int32_t Saturated(uint64_t v) { return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v); }

// Numerator * 10 / (Denominator * 0.254) is Numerator * 5000 / (Denominator *
// 127) exactly; both products fit 64 bits. Integer arithmetic, so the result
// is the same whatever rounding mode the host's floating point is in.
// Rounded to the nearest integer, halves to even.
int32_t InchToMeter(const Rational& r) {
    uint64_t dividend = static_cast<uint64_t>(r.Numerator) * 5000u;
    uint64_t divisor = static_cast<uint64_t>(r.Denominator) * 127u;
    uint64_t quotient = dividend / divisor;
    uint64_t twiceRest = 2 * (dividend % divisor);
    if (twiceRest > divisor || (twiceRest == divisor && (quotient & 1) != 0)) quotient++;
    return Saturated(quotient);
}

// Numerator * 100 div Denominator, truncated.
int32_t CentimetreToMeter(const Rational& r) {
    return Saturated(static_cast<uint64_t>(r.Numerator) * 100u / r.Denominator);
}

}  // namespace

int32_t PelsPerMeter(uint8_t unit, const Rational& resolution) {
    if (resolution.Denominator == 0) return 0;
    if (unit == 2) return InchToMeter(resolution);
    if (unit == 3) return CentimetreToMeter(resolution);
    return 0;
}

void WriteBitmapHeader(uint8_t* h, const RowPlan& plan) {
    const ImageDescription& d = Reader.Description;
    StoreLe32(h + 0, 40);
    StoreLe32(h + 4, static_cast<uint32_t>(plan.OutWidth));
    StoreLe32(h + 8, static_cast<uint32_t>(plan.OutRows));  // both checked against INT32_MAX
    StoreLe16(h + 12, 1);
    StoreLe16(h + 14, plan.PixelBits);
    StoreLe32(h + 16, 0);
    StoreLe32(h + 20, 0);
    StoreLe32(h + 24, static_cast<uint32_t>(PelsPerMeter(d.ResolutionUnit, d.XResolution)));
    StoreLe32(h + 28, static_cast<uint32_t>(PelsPerMeter(d.ResolutionUnit, d.YResolution)));
    StoreLe32(h + 32, 0);
    StoreLe32(h + 36, 0);
}

void WriteColorTable(uint8_t* header) {
    const ImageDescription& d = Reader.Description;
    uint32_t n = d.ColorMapSize / 3;
    uint8_t* entry = header + 40;
    for (uint32_t i = 0; i < n; i++, entry += 4) {
        entry[0] = d.ColorMap[2 * n + i];
        entry[1] = d.ColorMap[n + i];
        entry[2] = d.ColorMap[i];
        entry[3] = 0;
    }
}

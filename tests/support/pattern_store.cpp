#include "pattern_store.h"

#include <algorithm>

#include "api_binding.h"
#include "bitmap_stride.h"
#include "raster_bitmap.h"
#include "store_bitmap.h"

namespace {

void Put32(std::vector<uint8_t>& h, size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++) h[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// A 40-byte header for rows of the shape, and a grey colour table.
std::vector<uint8_t> Header(const PatternShape& s, int32_t rows) {
    std::vector<uint8_t> h(40 + 4 * peerread::ColorTableEntries(s.BitCount), 0);
    Put32(h, FieldSize, 40);
    Put32(h, FieldWidth, static_cast<uint32_t>(s.Width));
    Put32(h, FieldHeight, static_cast<uint32_t>(rows));
    h[FieldPlanes] = 1;
    h[FieldBitCount] = static_cast<uint8_t>(s.BitCount);
    Put32(h, FieldXPelsPerMeter, 2835);
    Put32(h, FieldYPelsPerMeter, 2835);
    for (uint32_t i = 0; i < peerread::ColorTableEntries(s.BitCount); i++) {
        for (int k = 0; k < 3; k++) h[40 + 4 * i + k] = static_cast<uint8_t>(i);
    }
    return h;
}

// Rows [first, first + count) as a bottom-up bitmap, pads 0.
std::vector<uint8_t> PartBits(const PatternShape& s, int32_t first, int32_t count) {
    const size_t stride = static_cast<size_t>(PatternStride(s));
    const size_t rowBytes = static_cast<size_t>(PatternRowBytes(s));
    std::vector<uint8_t> bits(stride * static_cast<size_t>(count), 0);
    for (int32_t r = 0; r < count; r++) {
        uint8_t* row = bits.data() + stride * static_cast<size_t>(count - 1 - r);
        const uint32_t y = static_cast<uint32_t>(first + r);
        for (size_t i = 0; i < rowBytes; i++) row[i] = PatternByte(static_cast<uint32_t>(i), y);
    }
    return bits;
}

}  // namespace

uint8_t PatternByte(uint32_t i, uint32_t y) {
    if (i < 4) return static_cast<uint8_t>(y >> (8 * i));
    return static_cast<uint8_t>((i >> 10) * 37 + y);
}

int64_t PatternRowBytes(const PatternShape& s) { return (static_cast<int64_t>(s.BitCount) * s.Width + 7) / 8; }
int64_t PatternStride(const PatternShape& s) {
    return static_cast<int64_t>(BitmapRowStride(s.BitCount, static_cast<uint64_t>(s.Width)));
}
int32_t PatternPartRows(const PatternShape& s) {
    return static_cast<int32_t>(std::max<int64_t>(1, PatternPartBytes / PatternStride(s)));
}

uint32_t StorePattern(const PatternShape& s, const std::string& path) {
    const int32_t partRows = PatternPartRows(s);
    for (int32_t first = 0; first < s.Height; first += partRows) {
        const int32_t rows = std::min(partRows, s.Height - first);
        const bool last = first + rows == s.Height;
        std::vector<uint8_t> header = Header(s, rows), bits = PartBits(s, first, rows);
        uint32_t status = Api().Store(path.c_str(), last ? s.Mode : s.Mode + 100, TIFFExtraInfo{}, header.data(),
                                      bits.data(), nullptr);
        if (status != (last ? 0u : 100u)) return status;
    }
    return 0;
}

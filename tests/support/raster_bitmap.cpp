#include "raster_bitmap.h"

#include <sstream>

namespace peerread {

namespace {

size_t RowOffset(const Bitmap& b, int32_t y) {
    return static_cast<size_t>(b.Height - 1 - y) * static_cast<size_t>(RowStride(b.BitCount, b.Width));
}

void PutPixel(Bitmap& b, int32_t x, int32_t y, uint32_t v) {
    uint8_t* row = b.Bytes.data() + RowOffset(b, y);
    if (b.BitCount >= 8) {
        for (uint32_t i = 0; i < b.BitCount / 8u; i++) row[x * (b.BitCount / 8) + i] = static_cast<uint8_t>(v >> (8 * i));
        return;
    }
    size_t bit = static_cast<size_t>(x) * b.BitCount;
    row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | (v << (8 - b.BitCount - bit % 8)));
}

// A bitmap whose pixel (x, y) is pixel(x, y), rows counted from the top.
template <typename Pixel>
Bitmap Made(int32_t width, int32_t height, uint16_t bitCount, const Pixel& pixel) {
    Bitmap b;
    b.Width = width;
    b.Height = height;
    b.BitCount = bitCount;
    b.Bytes.assign(static_cast<size_t>(RowStride(bitCount, width)) * static_cast<size_t>(height), 0);
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < width; x++) PutPixel(b, x, y, pixel(x, y));
    return b;
}

// A raster pixel as the bitmap holds it: RGB reversed to blue-green-red,
// every other kind in file order.
uint32_t BitmapPixel(const Raster& r, int32_t x, int32_t y) {
    uint32_t spp = SamplesPerPixel(r.Kind);
    uint32_t v = 0;
    for (uint32_t s = 0; s < spp; s++) {
        uint32_t from = r.Kind == RasterKind::Rgb ? 2 - s : s;
        v |= static_cast<uint32_t>(SampleAt(r, static_cast<uint32_t>(x), static_cast<uint32_t>(y), from)) << (8 * s);
    }
    return v;
}

}  // namespace

uint32_t ColorTableEntries(uint16_t bitCount) { return bitCount <= 8 ? 1u << bitCount : 0; }

uint32_t PixelOf(const Bitmap& b, int32_t x, int32_t y) {
    const uint8_t* row = b.Bytes.data() + RowOffset(b, y);
    if (b.BitCount >= 8) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < b.BitCount / 8u; i++) v |= static_cast<uint32_t>(row[x * (b.BitCount / 8) + i]) << (8 * i);
        return v;
    }
    size_t bit = static_cast<size_t>(x) * b.BitCount;
    return (row[bit / 8] >> (8 - b.BitCount - bit % 8)) & ((1u << b.BitCount) - 1);
}

Bitmap BitmapOf(const Raster& raster) {
    return Made(static_cast<int32_t>(raster.Width), static_cast<int32_t>(raster.Height), PixelBits(raster.Kind),
                [&](int32_t x, int32_t y) { return BitmapPixel(raster, x, y); });
}

Bitmap Part(const Bitmap& b, int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow,
            int32_t r) {
    if (firstColumn > lastColumn || firstRow > lastRow) return Made(0, 0, b.BitCount, [](int32_t, int32_t) { return 0u; });
    return Made((lastColumn - firstColumn) / r + 1, (lastRow - firstRow) / r + 1, b.BitCount,
                [&](int32_t x, int32_t y) { return PixelOf(b, firstColumn + x * r, firstRow + y * r); });
}

Bitmap Subsampled(const Bitmap& b, int32_t r) { return Part(b, 0, 0, b.Width - 1, b.Height - 1, r); }

Bitmap Cropped(const Bitmap& b, int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow) {
    return Part(b, firstColumn, firstRow, lastColumn, lastRow, 1);
}

std::vector<uint8_t> ColorTableOf(const Raster& raster) {
    std::vector<uint8_t> table;
    if (raster.Kind == RasterKind::WhiteIsZero || raster.Kind == RasterKind::BlackIsZero) {
        uint8_t first = raster.Kind == RasterKind::WhiteIsZero ? 255 : 0;
        uint8_t second = static_cast<uint8_t>(255 - first);
        table = {first, first, first, 0, second, second, second, 0};
        return table;
    }
    size_t n = raster.ColorMap.size() / 3;
    for (size_t i = 0; i < n; i++) {
        table.push_back(static_cast<uint8_t>(raster.ColorMap[2 * n + i] >> 8));
        table.push_back(static_cast<uint8_t>(raster.ColorMap[n + i] >> 8));
        table.push_back(static_cast<uint8_t>(raster.ColorMap[i] >> 8));
        table.push_back(0);
    }
    return table;
}

std::string BitmapDifference(const Bitmap& expected, const Bitmap& actual) {
    std::ostringstream out;
    if (expected.Width != actual.Width || expected.Height != actual.Height || expected.BitCount != actual.BitCount ||
        expected.Bytes.size() != actual.Bytes.size()) {
        out << "shape: expected " << expected.Width << "x" << expected.Height << "x" << expected.BitCount << " ("
            << expected.Bytes.size() << " bytes), got " << actual.Width << "x" << actual.Height << "x"
            << actual.BitCount << " (" << actual.Bytes.size() << " bytes)";
        return out.str();
    }
    size_t stride = static_cast<size_t>(RowStride(expected.BitCount, expected.Width));
    for (size_t i = 0; i < expected.Bytes.size(); i++) {
        if (expected.Bytes[i] == actual.Bytes[i]) continue;
        size_t rowFromTop = static_cast<size_t>(expected.Height) - 1 - i / stride;
        out << "row " << rowFromTop << " (from the top), byte " << i % stride << " of " << stride << ": expected "
            << int(expected.Bytes[i]) << ", got " << int(actual.Bytes[i]);
        return out.str();
    }
    return "";
}

}  // namespace peerread

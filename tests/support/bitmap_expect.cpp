#include "bitmap_expect.h"

#include <algorithm>
#include <random>

#include "bitmap_stride.h"

std::vector<std::vector<uint8_t>> RandomRows(const TestImage& image) {
    std::mt19937 rng(image.Seed);
    std::vector<std::vector<uint8_t>> rows(image.Length, std::vector<uint8_t>(image.FileRowBytes()));
    for (auto& row : rows)
        for (auto& b : row) b = static_cast<uint8_t>(rng());
    return rows;
}

TiffBuilder UncompressedTiff(const TestImage& image, const std::vector<std::vector<uint8_t>>& rows) {
    TiffBuilder b(image.Order);
    uint32_t rps = image.RowsPerStrip ? image.RowsPerStrip : image.Length;
    std::vector<std::vector<uint8_t>> strips;
    for (uint32_t r = 0; r < image.Length; r += rps) {
        std::vector<uint8_t> strip;
        for (uint32_t i = r; i < std::min(image.Length, r + rps); i++) strip.insert(strip.end(), rows[i].begin(), rows[i].end());
        strips.push_back(strip);
    }
    b.Tag(TagImageWidth, TypeLong, {image.Width}).Tag(TagImageLength, TypeLong, {image.Length});
    if (image.PixelBits <= 8) {
        b.Tag(TagBitsPerSample, TypeShort, {image.PixelBits}).Tag(TagPhotometric, TypeShort, {3});
        std::mt19937 rng(image.Seed + 1000);
        std::vector<uint32_t> map(3u << image.PixelBits);
        for (auto& v : map) v = rng() & 0xFFFF;
        b.Tag(TagColorMap, TypeShort, map);
    } else if (image.PixelBits == 24) {
        b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8}).Tag(TagPhotometric, TypeShort, {2});
    } else {
        b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8, 8}).Tag(TagPhotometric, TypeShort, {5});
    }
    b.Strips(strips);
    b.Tag(TagRowsPerStrip, TypeLong, {rps});
    return b;
}

uint32_t PixelAt(const std::vector<uint8_t>& row, uint32_t bits, uint32_t c) {
    if (bits >= 8) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < bits / 8; i++) v = (v << 8) | row[c * (bits / 8) + i];
        return v;
    }
    uint32_t bit = c * bits;
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

std::vector<uint8_t> ExpectedBitmap(const TestImage& image, const std::vector<std::vector<uint8_t>>& rows,
                                    uint32_t reduction, uint32_t firstRow, uint32_t lastRow, uint32_t firstColumn,
                                    uint32_t lastColumn) {
    lastRow = std::min(lastRow, image.Length - 1);
    lastColumn = std::min(lastColumn, image.Width - 1);
    std::vector<uint32_t> rowsOut, colsOut;
    for (uint32_t r = firstRow; r <= lastRow; r += reduction) rowsOut.push_back(r);
    for (uint32_t c = firstColumn; c <= lastColumn; c += reduction) colsOut.push_back(c);
    uint32_t bits = image.PixelBits;
    size_t stride = static_cast<size_t>(BitmapRowStride(bits, colsOut.size()));
    std::vector<uint8_t> out(stride * rowsOut.size(), 0);
    for (size_t i = 0; i < rowsOut.size(); i++) {
        uint8_t* dst = out.data() + (rowsOut.size() - 1 - i) * stride;
        const auto& row = rows[rowsOut[i]];
        for (size_t j = 0; j < colsOut.size(); j++) {
            uint32_t v = PixelAt(row, bits, colsOut[j]);
            if (bits == 24) {
                dst[3 * j] = static_cast<uint8_t>(v);
                dst[3 * j + 1] = static_cast<uint8_t>(v >> 8);
                dst[3 * j + 2] = static_cast<uint8_t>(v >> 16);
            } else if (bits == 32) {
                for (int k = 0; k < 4; k++) dst[4 * j + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
            } else {
                size_t bit = j * bits;
                dst[bit / 8] = static_cast<uint8_t>(dst[bit / 8] | (v << (8 - bits - bit % 8)));
            }
        }
    }
    return out;
}

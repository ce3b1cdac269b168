#include "bitmap_expect.h"

#include <algorithm>
#include <random>

namespace {

peerread::RasterKind KindOfBits(uint32_t pixelBits) {
    switch (pixelBits) {
        case 1: return peerread::RasterKind::Palette1;
        case 4: return peerread::RasterKind::Palette4;
        case 8: return peerread::RasterKind::Palette8;
        case 24: return peerread::RasterKind::Rgb;
        default: return peerread::RasterKind::Cmyk;
    }
}

// The random colour map of a palette image, from its seed.
std::vector<uint16_t> ColorMapOf(const TestImage& image) {
    std::mt19937 rng(image.Seed + 1000);
    std::vector<uint16_t> map(3u << image.PixelBits);
    for (auto& v : map) v = static_cast<uint16_t>(rng() & 0xFFFF);
    return map;
}

}  // namespace

std::vector<std::vector<uint8_t>> RandomRows(const TestImage& image) {
    std::mt19937 rng(image.Seed);
    std::vector<std::vector<uint8_t>> rows(image.Length, std::vector<uint8_t>(image.FileRowBytes()));
    for (auto& row : rows)
        for (auto& b : row) b = static_cast<uint8_t>(rng());
    return rows;
}

peerread::Raster RasterOfRows(const TestImage& image, const std::vector<std::vector<uint8_t>>& rows) {
    peerread::Raster r;
    r.Kind = KindOfBits(image.PixelBits);
    r.Width = image.Width;
    r.Height = image.Length;
    const uint32_t samples = peerread::SamplesPerPixel(r.Kind), bits = peerread::BitsPerSample(r.Kind);
    r.Samples.reserve(static_cast<size_t>(image.Width) * image.Length * samples);
    for (uint32_t y = 0; y < image.Length; y++)
        for (uint32_t i = 0; i < image.Width * samples; i++)
            r.Samples.push_back(static_cast<uint8_t>(PixelAt(rows[y], bits, i)));
    if (image.PixelBits <= 8) r.ColorMap = ColorMapOf(image);
    return r;
}

TiffBuilder UncompressedTiff(const TestImage& image, const std::vector<std::vector<uint8_t>>& rows) {
    TiffBuilder b(image.Order, image.Layout);
    uint32_t rps = image.RowsPerStrip ? image.RowsPerStrip : image.Length;
    std::vector<std::vector<uint8_t>> strips;
    for (uint32_t r = 0; r < image.Length; r += rps) {
        std::vector<uint8_t> strip;
        for (uint32_t i = r; i < std::min(image.Length, r + rps); i++) strip.insert(strip.end(), rows[i].begin(), rows[i].end());
        strips.push_back(strip);
    }
    b.Tag(TagImageWidth, TypeLong, {image.Width}).Tag(TagImageLength, TypeLong, {image.Length});
    if (image.PixelBits <= 8) {
        b.Tag(TagBitsPerSample, TypeShort, {image.PixelBits}).Tag(TagPhotometric, TypeShort, {PhotometricPalette});
        const std::vector<uint16_t> map = ColorMapOf(image);
        b.Tag(TagColorMap, TypeShort, std::vector<uint32_t>(map.begin(), map.end()));
    } else if (image.PixelBits == 24) {
        b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8}).Tag(TagPhotometric, TypeShort, {PhotometricRgb});
    } else {
        b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8, 8}).Tag(TagPhotometric, TypeShort, {PhotometricSeparated});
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
    if (firstRow > lastRow || firstColumn > lastColumn) return {};
    const peerread::Bitmap whole = peerread::BitmapOf(RasterOfRows(image, rows));
    return peerread::Part(whole, static_cast<int32_t>(firstColumn), static_cast<int32_t>(firstRow),
                          static_cast<int32_t>(lastColumn), static_cast<int32_t>(lastRow),
                          static_cast<int32_t>(reduction))
        .Bytes;
}

#include "tiled_tiff.h"

#include <random>

#include "lzw_stream_builder.h"
#include "packbits_encoder.h"

namespace {

// The bits [from, from + n) of a row, n bits long, into out at bit `at`.
void CopyBits(const std::vector<uint8_t>& row, uint64_t from, uint64_t n, std::vector<uint8_t>& out, uint64_t at) {
    for (uint64_t i = 0; i < n; i++) {
        const uint64_t s = from + i, d = at + i;
        const uint8_t bit = (row[s / 8] >> (7 - s % 8)) & 1;
        out[d / 8] = static_cast<uint8_t>((out[d / 8] & ~(0x80 >> (d % 8))) | (bit << (7 - d % 8)));
    }
}

// Each row's samples minus their left neighbours', from the right: bytes
// (pixelBits / 8 samples of a pixel), or single packed samples of 1 to 4 bits.
void Difference(std::vector<uint8_t>& tile, size_t rowBytes, uint32_t pixelBits, uint32_t width) {
    for (size_t start = 0; start < tile.size(); start += rowBytes) {
        if (pixelBits >= 8) {
            const size_t samples = pixelBits / 8;
            for (size_t i = rowBytes - 1; i >= samples; i--) {
                tile[start + i] = static_cast<uint8_t>(tile[start + i] - tile[start + i - samples]);
            }
            continue;
        }
        std::vector<uint8_t> row(tile.begin() + static_cast<std::ptrdiff_t>(start),
                                 tile.begin() + static_cast<std::ptrdiff_t>(start + rowBytes));
        for (uint32_t x = 1; x < width; x++) {
            const uint32_t d = (PixelAt(row, pixelBits, x) - PixelAt(row, pixelBits, x - 1)) & ((1u << pixelBits) - 1);
            const size_t bit = static_cast<size_t>(x) * pixelBits;
            const uint32_t shift = 8 - pixelBits - static_cast<uint32_t>(bit % 8);
            uint8_t& b = tile[start + bit / 8];
            b = static_cast<uint8_t>((b & ~(((1u << pixelBits) - 1) << shift)) | (d << shift));
        }
    }
}

}  // namespace

std::vector<std::vector<uint8_t>> TilesOfRows(const TestImage& image, const std::vector<std::vector<uint8_t>>& rows,
                                              const TileShape& shape) {
    const uint64_t bits = image.PixelBits;
    const size_t rowBytes = static_cast<size_t>((bits * shape.Width + 7) / 8);
    std::vector<std::vector<uint8_t>> tiles;
    for (uint32_t y0 = 0; y0 < image.Length; y0 += shape.Length) {
        for (uint32_t x0 = 0; x0 < image.Width; x0 += shape.Width) {
            std::vector<uint8_t> tile(rowBytes * shape.Length, shape.Pad);
            for (uint32_t y = y0; y < image.Length && y < y0 + shape.Length; y++) {
                const uint32_t columns = std::min(shape.Width, image.Width - x0);
                CopyBits(rows[y], x0 * bits, columns * bits, tile, (y - y0) * rowBytes * 8);
            }
            tiles.push_back(tile);
        }
    }
    return tiles;
}

std::vector<std::vector<uint8_t>> EncodedTiles(const TestImage& image, const std::vector<std::vector<uint8_t>>& rows,
                                               const TileShape& shape) {
    std::vector<std::vector<uint8_t>> tiles = TilesOfRows(image, rows, shape);
    const size_t rowBytes = (static_cast<size_t>(image.PixelBits) * shape.Width + 7) / 8;
    for (auto& tile : tiles) {
        if (shape.Predictor == PredictorHorizontal) Difference(tile, rowBytes, image.PixelBits, shape.Width);
        if (shape.Compression == CompressionLzw) tile = LzwEncode(tile);
        if (shape.Compression == CompressionPackBits) tile = PackBitsEncode(tile);
        if (shape.Encode != nullptr) tile = shape.Encode(tile);
    }
    return tiles;
}

// Tags in ascending order, as peers expect them.
TiffBuilder TiledTiffFields(const TestImage& image, const TileShape& shape) {
    TiffBuilder b(image.Order);
    const bool palette = image.PixelBits <= 8;
    const uint32_t samples = palette ? 1u : image.PixelBits / 8;
    b.Tag(TagImageWidth, TypeLong, {image.Width}).Tag(TagImageLength, TypeLong, {image.Length});
    b.Tag(TagBitsPerSample, TypeShort, std::vector<uint32_t>(samples, palette ? image.PixelBits : 8));
    b.Tag(TagCompression, TypeShort, {shape.Compression});
    b.Tag(TagPhotometric, TypeShort, {palette ? 3u : image.PixelBits == 24 ? 2u : 5u});
    b.Tag(TagSamplesPerPixel, TypeShort, {samples});
    if (shape.Predictor != PredictorNone) b.Tag(TagPredictor, TypeShort, {shape.Predictor});
    if (palette) {
        std::mt19937 rng(image.Seed + 1000);
        std::vector<uint32_t> map(3u << image.PixelBits);
        for (auto& v : map) v = rng() & 0xFFFF;
        b.Tag(TagColorMap, TypeShort, map);
    }
    b.Tag(TagTileWidth, TypeLong, {shape.Width}).Tag(TagTileLength, TypeLong, {shape.Length});
    return b;
}

TiffBuilder TiledTiff(const TestImage& image, const std::vector<std::vector<uint8_t>>& rows, const TileShape& shape) {
    TiffBuilder b = TiledTiffFields(image, shape);
    std::vector<uint32_t> offsets, counts;
    for (const auto& tile : EncodedTiles(image, rows, shape)) {
        offsets.push_back(b.AddData(tile));
        counts.push_back(static_cast<uint32_t>(tile.size()));
    }
    b.Tag(TagTileOffsets, TypeLong, offsets).Tag(TagTileByteCounts, TypeLong, counts);
    return b;
}

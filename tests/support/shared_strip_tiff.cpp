#include "shared_strip_tiff.h"

#include <utility>

#include "lzw_stream_builder.h"
#include "tiff_builder.h"

namespace {

// Bytes that differ from column to column, block to block and row to row,
// with runs long enough for LZW to shorten them.
uint8_t PatternByte(uint32_t block, uint32_t rowInStrip, uint64_t i) {
    return static_cast<uint8_t>((i / 5) * 7 + block * 71 + rowInStrip * 29 + (i >> 10));
}

std::vector<uint8_t> BlockRows(const SharedStripImage& image, uint32_t block) {
    std::vector<uint8_t> bytes;
    for (uint32_t row = 0; row < image.RowsPerStrip; row++) {
        for (uint64_t i = 0; i < image.FileRowBytes(); i++) bytes.push_back(PatternByte(block, row, i));
    }
    return bytes;
}

}  // namespace

std::vector<uint8_t> SharedStripFileRow(const SharedStripImage& image, uint32_t y) {
    uint32_t block = (y / image.RowsPerStrip) % image.Blocks;
    std::vector<uint8_t> row(static_cast<size_t>(image.FileRowBytes()));
    for (size_t i = 0; i < row.size(); i++) row[i] = PatternByte(block, y % image.RowsPerStrip, i);
    return row;
}

std::vector<uint8_t> SharedStripBitmapRow(const SharedStripImage& image, uint32_t y) {
    std::vector<uint8_t> row = SharedStripFileRow(image, y);
    if (image.PixelBits == 24) {
        for (size_t i = 0; i + 2 < row.size(); i += 3) std::swap(row[i], row[i + 2]);
    }
    row.resize(static_cast<size_t>(image.Stride()), 0);
    return row;
}

std::string WriteSharedStripTiff(const SharedStripImage& image, const std::string& path) {
    TiffBuilder b;
    std::vector<uint32_t> blockAt, blockBytes;
    for (uint32_t k = 0; k < image.Blocks; k++) {
        std::vector<uint8_t> rows = BlockRows(image, k);
        if (image.Compression == CompressionLzw) rows = LzwEncode(rows);
        blockAt.push_back(b.AddData(rows));
        blockBytes.push_back(static_cast<uint32_t>(rows.size()));
    }
    std::vector<uint32_t> offsets, counts;
    for (uint32_t s = 0; s < image.StripCount(); s++) {
        offsets.push_back(blockAt[s % image.Blocks]);
        counts.push_back(blockBytes[s % image.Blocks]);
    }
    // Tags in ascending order, as libtiff wants them.
    bool rgb = image.PixelBits == 24;
    b.Tag(TagImageWidth, TypeLong, {image.Width}).Tag(TagImageLength, TypeLong, {image.Length});
    b.Tag(TagBitsPerSample, TypeShort, rgb ? std::vector<uint32_t>{8, 8, 8} : std::vector<uint32_t>{8});
    b.Tag(TagCompression, TypeShort, {image.Compression}).Tag(TagPhotometric, TypeShort, {rgb ? 2u : 3u});
    b.Tag(TagStripOffsets, TypeLong, offsets).Tag(TagSamplesPerPixel, TypeShort, {rgb ? 3u : 1u});
    b.Tag(TagRowsPerStrip, TypeLong, {image.RowsPerStrip}).Tag(TagStripByteCounts, TypeLong, counts);
    if (!rgb) {
        std::vector<uint32_t> map;
        for (uint32_t c = 0; c < 3; c++) {
            for (uint32_t v = 0; v < 256; v++) map.push_back(v * 257);
        }
        b.Tag(TagColorMap, TypeShort, map);
    }
    return b.Write(path);
}

#include "compressed_tiff.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "bitmap_stride.h"
#include "read_call.h"
#include "temp_dir.h"

TiffBuilder CompressedTiff(const TestImage& image, uint16_t compression,
                           const std::vector<std::vector<uint8_t>>& strips) {
    TiffBuilder b(image.Order);
    b.Tag(TagImageWidth, TypeLong, {image.Width}).Tag(TagImageLength, TypeLong, {image.Length});
    if (image.PixelBits <= 8) {
        b.Tag(TagBitsPerSample, TypeShort, {image.PixelBits}).Tag(TagCompression, TypeShort, {compression});
        b.Tag(TagPhotometric, TypeShort, {PhotometricPalette});
    } else if (image.PixelBits == 24) {
        b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8}).Tag(TagCompression, TypeShort, {compression});
        b.Tag(TagPhotometric, TypeShort, {PhotometricRgb});
    } else {
        b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8, 8}).Tag(TagCompression, TypeShort, {compression});
        b.Tag(TagPhotometric, TypeShort, {PhotometricSeparated});
    }
    b.Strips(strips);
    b.Tag(TagSamplesPerPixel, TypeShort, {image.PixelBits <= 8 ? 1u : image.PixelBits / 8});
    b.Tag(TagRowsPerStrip, TypeLong, {image.RowsPerStrip ? image.RowsPerStrip : image.Length});
    // The map's values do not matter to the pixels, which stay indices.
    if (image.PixelBits <= 8) b.Tag(TagColorMap, TypeShort, std::vector<uint32_t>(3u << image.PixelBits, 0x8000));
    return b;
}

std::vector<std::vector<uint8_t>> StripsOfRows(const TestImage& image, const std::vector<std::vector<uint8_t>>& rows) {
    uint32_t perStrip = image.RowsPerStrip ? image.RowsPerStrip : image.Length;
    std::vector<std::vector<uint8_t>> strips;
    for (uint32_t r = 0; r < image.Length; r += perStrip) {
        std::vector<uint8_t> strip;
        for (uint32_t i = r; i < std::min(image.Length, r + perStrip); i++)
            strip.insert(strip.end(), rows[i].begin(), rows[i].end());
        strips.push_back(strip);
    }
    return strips;
}

std::vector<std::vector<uint8_t>> RowsOfStream(const TestImage& image, const std::vector<uint8_t>& stream) {
    std::vector<std::vector<uint8_t>> rows(image.Length, std::vector<uint8_t>(image.FileRowBytes(), 0));
    for (size_t i = 0; i < stream.size() && i / image.FileRowBytes() < image.Length; i++)
        rows[i / image.FileRowBytes()][i % image.FileRowBytes()] = stream[i];
    return rows;
}

size_t BitmapStride(const TestImage& image) { return static_cast<size_t>(BitmapRowStride(image.PixelBits, image.Width)); }

std::vector<uint8_t> TopRows(const std::vector<uint8_t>& bitmap, size_t stride, uint32_t rows) {
    size_t n = std::min(bitmap.size(), stride * rows);
    return std::vector<uint8_t>(bitmap.end() - static_cast<std::ptrdiff_t>(n), bitmap.end());
}

void ExpectStripsDecode(const std::string& name, const TestImage& image, uint16_t compression,
                        const std::vector<std::vector<uint8_t>>& strips, const std::vector<uint8_t>& decoded,
                        uint32_t status, uint32_t rowsStored) {
    std::string path = CompressedTiff(image, compression, strips).Write(TempPath(name + ".tif"));
    ReadOutcome out = ReadTiff(path);
    EXPECT_EQ(status, out.Status);
    size_t stride = BitmapStride(image);
    ASSERT_EQ(stride * image.Length, out.Bits.size());
    std::vector<uint8_t> expected = ExpectedBitmap(image, RowsOfStream(image, decoded));
    EXPECT_EQ(TopRows(expected, stride, rowsStored), TopRows(out.Bits, stride, rowsStored));
}

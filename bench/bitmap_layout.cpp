/*
 * Converts between the row format of TIFF files and that of Windows bitmaps, one row at a time,
 * and computes the sizes both need. MakeShape fixes the stride that FileRowToBitmap later pads to,
 * and FileRowBytes gives the part of a row that holds pixels. The row functions know nothing of
 * vertical order, so flipping the image is up to the caller.
 */
#include "bitmap_layout.h"

#include <cstring>

BitmapShape MakeShape(int32_t width, int32_t height, int32_t pixelBits) {
    BitmapShape s;
    s.Width = width;
    s.Height = height;
    s.PixelBits = pixelBits;
    // Rounds the bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, 16 bytes. The product is taken in 64 bits because width times depth can exceed
    // 32.
    s.Stride = static_cast<int32_t>(((static_cast<int64_t>(pixelBits) * width + 31) / 32) * 4);
    s.Bytes = static_cast<size_t>(height) * static_cast<size_t>(s.Stride);
    return s;
}

size_t FileRowBytes(int32_t width, int32_t pixelBits) {
    return static_cast<size_t>((static_cast<int64_t>(width) * pixelBits + 7) / 8);
}

namespace {

void PickBits(const uint8_t* src, uint8_t* dst, int32_t count, int32_t first, int32_t step) {
    // The loop only sets bits, so the target must start at zero.
    std::memset(dst, 0, static_cast<size_t>((count + 7) / 8));
    for (int32_t i = 0, x = first; i < count; i++, x += step) {
        // The leftmost pixel is the top bit of its byte: column 10 lies in byte 1 at shift 7 - 2 =
        // 5.
        if ((src[x >> 3] >> (7 - (x & 7))) & 1) dst[i >> 3] |= static_cast<uint8_t>(0x80 >> (i & 7));
    }
}

void PickBytes(const uint8_t* src, uint8_t* dst, int32_t count, int32_t first, int32_t step, int32_t size) {
    if (step == 1) {
        std::memcpy(dst, src + static_cast<size_t>(first) * size, static_cast<size_t>(count) * size);
        return;
    }
    for (int32_t i = 0; i < count; i++) {
        std::memcpy(dst + static_cast<size_t>(i) * size, src + (static_cast<size_t>(first) + static_cast<size_t>(i) * step) * size, size);
    }
}

void PickSwapped(const uint8_t* src, uint8_t* dst, int32_t count, int32_t first, int32_t step) {
    const uint8_t* s = src + static_cast<size_t>(first) * 3;
    const size_t advance = static_cast<size_t>(step) * 3;
    for (int32_t i = 0; i < count; i++, s += advance, dst += 3) {
        dst[0] = s[2];
        dst[1] = s[1];
        dst[2] = s[0];
    }
}

}  // namespace

void FileRowToBitmap(const uint8_t* fileRow, uint8_t* bitmapRow, const BitmapShape& out, int32_t first,
                     int32_t step) {
    size_t used = FileRowBytes(out.Width, out.PixelBits);
    switch (out.PixelBits) {
        case 1:
            // Whole bytes can be copied only when no pixel is skipped and the first one starts a
            // byte; otherwise each bit has to be moved.
            if (step == 1 && (first & 7) == 0) {
                std::memcpy(bitmapRow, fileRow + first / 8, used);
                // Clears bits past the last pixel, which may belong to columns further right. For
                // width 10, 0xFF00 >> 2 has the low byte 0xC0, which keeps the top two bits.
                if (out.Width & 7) bitmapRow[used - 1] &= static_cast<uint8_t>(0xFF00 >> (out.Width & 7));
            } else {
                PickBits(fileRow, bitmapRow, out.Width, first, step);
            }
            break;
        case 8: PickBytes(fileRow, bitmapRow, out.Width, first, step, 1); break;
        case 24: PickSwapped(fileRow, bitmapRow, out.Width, first, step); break;
        default: PickBytes(fileRow, bitmapRow, out.Width, first, step, 4); break;
    }
    // Zeroing the padding gives equal pixels equal rows, so whole bitmaps can be compared byte by
    // byte.
    std::memset(bitmapRow + used, 0, static_cast<size_t>(out.Stride) - used);
}

void BitmapRowToFile(const uint8_t* bitmapRow, uint8_t* fileRow, int32_t width, int32_t pixelBits) {
    if (pixelBits != 24) {
        std::memcpy(fileRow, bitmapRow, FileRowBytes(width, pixelBits));
        return;
    }
    for (int32_t i = 0; i < width; i++, bitmapRow += 3, fileRow += 3) {
        fileRow[0] = bitmapRow[2];
        fileRow[1] = bitmapRow[1];
        fileRow[2] = bitmapRow[0];
    }
}

namespace {

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> MakeBitmapHeader(const BitmapShape& s) {
    // 40 bytes of header and 256 colour entries of 4 bytes make 1064.
    std::vector<uint8_t> h(1064, 0);
    Put32(&h[0], 40);
    Put32(&h[4], static_cast<uint32_t>(s.Width));
    Put32(&h[8], static_cast<uint32_t>(s.Height));
    h[12] = 1;
    h[14] = static_cast<uint8_t>(s.PixelBits);
    Put32(&h[24], 11811);
    Put32(&h[28], 11811);
    if (s.PixelBits <= 8) {
        uint32_t n = 1u << s.PixelBits;
        // Spreads the greys evenly from 0 to 255: two entries give 0 and 255, 256 entries give i
        // itself. Only three bytes are set; the fourth of each entry stays zero.
        for (uint32_t i = 0; i < n; i++) std::memset(&h[40 + 4 * i], static_cast<int>(i * 255 / (n - 1)), 3);
    }
    return h;
}

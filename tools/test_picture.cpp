/*
 * Builds a bitmap in memory and draws a picture into it pixel by pixel. MakeBitmap lays out the
 * header and the rows, and FillPalette writes the colour table. Then ColourAt gives the colour at
 * a position, PixelValue turns it into a value of the bitmap's depth, and SetPixel stores it. The
 * palette must be filled before drawing, because 4-bit pixels are matched against it.
 */
#include "test_picture.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "bmp_file.h"
#include "glyphs.h"
#include "pixel_rows.h"
#include "tiff_query.h"

namespace {

struct Rgb {
    int32_t Red, Green, Blue;
};

// The picture as colours: a hue sweep over the top half, grey and colour
// ramps below, a disc, a frame, diagonal hatching and two sizes of text.
Rgb ColourAt(int32_t x, int32_t y, int32_t width, int32_t height, const std::string& caption) {
    // Scales x to 0 to 255 over the width; a width of 1 would otherwise divide by zero.
    const int32_t u = x * 255 / (width > 1 ? width - 1 : 1);
    const int32_t v = y * 255 / (height > 1 ? height - 1 : 1);
    // In the top half v is at most 127, so v * 2 still fits a byte.
    Rgb colour = y < height / 2 ? Rgb{u, 255 - u, v * 2} : Rgb{u, u, (u + v) / 2};
    const int64_t dx = x - width / 3, dy = y - height / 2, radius = height / 4;
    // From here on each shape paints over the earlier ones, so the order of these tests is the
    // stacking order, with the text on top.
    if (dx * dx + dy * dy <= radius * radius) colour = Rgb{230, 40, 30};
    const bool frameX = x >= width / 2 && x < width - width / 8, frameY = y >= height / 5 && y < height - height / 5;
    const bool onFrame = (frameX && frameY) && (x < width / 2 + 6 || x >= width - width / 8 - 6 ||
                                                y < height / 5 + 6 || y >= height - height / 5 - 6);
    if (onFrame) colour = Rgb{20, 60, 200};
    if (frameX && frameY && !onFrame && (x + y) % 9 == 0) colour = Rgb{250, 250, 40};
    if (TextCovers(caption.c_str(), 8, 8, 4, x, y)) colour = Rgb{0, 0, 0};
    if (TextCovers("0123456789 0123456789", 8, height - 16, 1, x, y)) colour = Rgb{255, 255, 255};
    return colour;
}

int32_t Clamp(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

void SetEntry(HostBitmap* bitmap, uint32_t index, int32_t red, int32_t green, int32_t blue) {
    // The colour table follows the 40-byte info header, four bytes an entry: blue, green, red and
    // one that is left alone.
    uint8_t* entry = &bitmap->Header[40 + index * 4];
    entry[0] = static_cast<uint8_t>(blue);
    entry[1] = static_cast<uint8_t>(green);
    entry[2] = static_cast<uint8_t>(red);
}

// Palettes: black and white; sixteen colours of two intensities; a 6 x 6 x 6
// colour cube followed by 40 greys.
void FillPalette(HostBitmap* bitmap) {
    if (bitmap->BitCount == 1) {
        // Entry 0 is black already, from the zeroed header.
        SetEntry(bitmap, 1, 255, 255, 255);
    } else if (bitmap->BitCount == 4) {
        for (uint32_t i = 0; i < 16; ++i) {
            // Bit 3 picks the intensity and bits 2 to 0 switch red, green and blue: 4 is (128, 0,
            // 0) and 12 is (255, 0, 0).
            const int32_t level = (i & 8) ? 255 : 128;
            SetEntry(bitmap, i, (i & 4) ? level : 0, (i & 2) ? level : 0, (i & 1) ? level : 0);
        }
    } else if (bitmap->BitCount == 8) {
        // The index is 36 * red + 6 * green + blue with digits 0 to 5; PixelValue relies on this
        // order for 8 bits.
        for (uint32_t i = 0; i < 216; ++i) SetEntry(bitmap, i, (i / 36) * 51, (i / 6 % 6) * 51, (i % 6) * 51);
        for (uint32_t i = 216; i < 256; ++i) {
            // Forty entries make 39 steps, so 216 is black and 255 is white.
            const int32_t grey = static_cast<int32_t>(i - 216) * 255 / 39;
            SetEntry(bitmap, i, grey, grey, grey);
        }
    }
}

uint32_t NearestEntry(const HostBitmap& bitmap, const Rgb& c) {
    uint32_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (uint32_t i = 0; i < ColourEntries(bitmap.BitCount); ++i) {
        const uint8_t* e = &bitmap.Header[40 + i * 4];
        const int64_t db = e[0] - c.Blue, dg = e[1] - c.Green, dr = e[2] - c.Red;
        const int64_t distance = db * db + dg * dg + dr * dr;
        // Strictly less, so the lowest index wins a tie: black gives 0, not the equally black 8.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// The value stored for a colour at (x, y) in the bitmap's depth.
uint32_t PixelValue(const HostBitmap& bitmap, const Rgb& c, int32_t x, int32_t y) {
    static const int32_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    switch (bitmap.BitCount) {
        case 1: {
            const int32_t light = (c.Red * 3 + c.Green * 6 + c.Blue) / 10;
            // A pixel is white when light exceeds 8 * (2 * cell + 1), that is 8 to 248. Light 128
            // passes for cells 0 to 7, half of each 4 x 4 tile.
            return light * 16 > (kBayer[y % 4][x % 4] * 2 + 1) * 128 ? 1 : 0;
        }
        case 4: return NearestEntry(bitmap, c);
        // Adding 25 rounds to the nearest multiple of 51: the disc's (230, 40, 30) gives digits 5,
        // 1, 1 and index 187.
        case 8: return static_cast<uint32_t>((c.Red + 25) / 51 * 36 + (c.Green + 25) / 51 * 6 + (c.Blue + 25) / 51);
        case 24: return static_cast<uint32_t>(c.Blue | (c.Green << 8) | (c.Red << 16));
        default: {
            // Four inks with grey component replacement, so that black ink is used.
            const int32_t cyan = 255 - c.Red, magenta = 255 - c.Green, yellow = 255 - c.Blue;
            // Black takes three quarters of the ink common to all three. The disc has inks 25,
            // 215, 225, so black is 18 and 7, 197, 207 remain; InksToRgb adds the 18 back and
            // returns the same colour.
            const int32_t black = std::min(cyan, std::min(magenta, yellow)) * 3 / 4;
            return static_cast<uint32_t>(Clamp(cyan - black) | (Clamp(magenta - black) << 8) |
                                         (Clamp(yellow - black) << 16) | (static_cast<uint32_t>(black) << 24));
        }
    }
}

}  // namespace

// Width and height must be positive, as both are cast to unsigned sizes.
HostBitmap MakeBitmap(int32_t width, int32_t height, uint16_t bitCount) {
    HostBitmap bitmap;
    bitmap.Width = width;
    bitmap.Height = height;
    bitmap.BitCount = bitCount;
    bitmap.RowStride = static_cast<uint32_t>(BitmapRowStride(bitCount, static_cast<uint32_t>(width)));
    bitmap.Header.assign(kHostHeaderBytes, 0);
    VortiffBitmapInfoHeader info = {};
    info.biSize = 40;
    info.biWidth = width;
    // A positive height means bottom-up rows in a BMP header, which RowFromTop counts on.
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = bitCount;
    info.biXPelsPerMeter = 2835;
    info.biYPelsPerMeter = 2835;
    std::memcpy(bitmap.Header.data(), &info, sizeof info);
    bitmap.Bits.assign(static_cast<size_t>(bitmap.RowStride) * static_cast<size_t>(height), 0);
    return bitmap;
}

uint8_t* RowFromTop(HostBitmap* bitmap, int32_t y) {
    // With a height of 10, y = 0 is the last row in memory, row 9.
    return bitmap->Bits.data() + static_cast<size_t>(bitmap->Height - 1 - y) * bitmap->RowStride;
}

const uint8_t* RowFromTop(const HostBitmap& bitmap, int32_t y) {
    return bitmap.Bits.data() + static_cast<size_t>(bitmap.Height - 1 - y) * bitmap.RowStride;
}

HostBitmap DrawTestPicture(uint16_t bitCount, int32_t width, int32_t height) {
    HostBitmap bitmap = MakeBitmap(width, height, bitCount);
    FillPalette(&bitmap);
    const std::string caption = "VORTIFF " + std::to_string(bitCount) + " BIT";
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = RowFromTop(&bitmap, y);
        for (int32_t x = 0; x < width; ++x) {
            SetPixel(row, x, bitCount, PixelValue(bitmap, ColourAt(x, y, width, height, caption), x, y));
        }
    }
    return bitmap;
}

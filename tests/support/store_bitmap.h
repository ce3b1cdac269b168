// Host bitmaps for store tests: a BITMAPINFOHEADER followed by a full colour
// table in one buffer of exactly 1,064 bytes, and bottom-up rows of seeded
// random bytes in another of exactly the bitmap's size, so that
// AddressSanitizer catches a read past either. Also what a correct store
// must make of them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "vortiff.h"

enum BitmapHeaderField : uint32_t {
    FieldSize = 0,
    FieldWidth = 4,
    FieldHeight = 8,
    FieldPlanes = 12,
    FieldBitCount = 14,
    FieldCompression = 16,
    FieldSizeImage = 20,
    FieldXPelsPerMeter = 24,
    FieldYPelsPerMeter = 28,
    FieldClrUsed = 32,
};

constexpr uint32_t StoreHeaderBytes = 40 + 256 * 4;

struct StoreBitmap {
    uint16_t BitCount = 8;
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Header;  // StoreHeaderBytes
    std::vector<uint8_t> Bits;    // Height rows of Stride() bytes, bottom row first

    int32_t Stride() const;
    int32_t RowBytes() const;  // bytes of one TIFF row
    // Row y counted from the top of the image.
    const uint8_t* TopRow(int32_t y) const;
    uint8_t* TopRow(int32_t y);
};

// Random pixels and colour table. With cleanPad, the pad bytes and the bits
// beyond the last pixel of each row are 0 (as a reader delivers them);
// otherwise they are random too, which a store must copy or ignore as rules say.
StoreBitmap MakeStoreBitmap(uint16_t bitCount, int32_t width, int32_t height, uint32_t seed,
                            bool cleanPad = false);
void SetField16(StoreBitmap& bitmap, uint32_t field, uint16_t value);
void SetField32(StoreBitmap& bitmap, uint32_t field, uint32_t value);

// The TIFF bytes of the whole image, top row first: palette rows as they
// stand (RowBytes each), RGB as red-green-blue, four inks as stored.
std::vector<uint8_t> ExpectedTiffRows(const StoreBitmap& bitmap);
// Rows [first, first + count) of a bitmap as a bitmap of their own.
StoreBitmap BitmapRows(const StoreBitmap& bitmap, int32_t first, int32_t count);
// The 3 * 2^BitCount colour-map values a store must write for clrUsed.
std::vector<uint16_t> ExpectedColorMap(const StoreBitmap& bitmap, uint32_t clrUsed);

// The bitmap's header as one of size bytes (biSize = size): its 40 bytes,
// then bytes of 0xEE up to size (the masks and colour space of a longer
// header), then the colour table, in a buffer that ends where the table does.
std::vector<uint8_t> HeaderOfSize(const StoreBitmap& bitmap, uint32_t size);

// A DotRange record whose first pair is (low, high).
TIFFExtraInfo ExtraWithDotRange(uint16_t low, uint16_t high);

// Numbers of a written file (always little-endian).
uint16_t FileWord(const std::vector<uint8_t>& file, uint32_t at);
uint32_t FileLong(const std::vector<uint8_t>& file, uint32_t at);

struct FileEntry {
    uint16_t Type = 0;
    uint32_t Count = 0;
    uint32_t Value = 0;
    bool Found = false;
};
// The entry with tag in the directory that the header points to.
FileEntry FindEntry(const std::vector<uint8_t>& file, uint16_t tag);

#include "store_bitmap.h"

#include <random>

#include "bitmap_stride.h"

namespace {

void Put16(std::vector<uint8_t>& bytes, uint32_t at, uint32_t v) {
    bytes[at] = static_cast<uint8_t>(v);
    bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& bytes, uint32_t at, uint32_t v) {
    Put16(bytes, at, v & 0xFFFF);
    Put16(bytes, at + 2, v >> 16);
}

// Clears the pad bytes and the unused low bits of the last pixel byte.
void CleanRow(uint8_t* row, const StoreBitmap& b) {
    uint32_t bits = static_cast<uint32_t>(b.BitCount) * static_cast<uint32_t>(b.Width);
    for (int32_t i = b.RowBytes(); i < b.Stride(); i++) row[i] = 0;
    if (bits % 8 != 0) row[bits / 8] &= static_cast<uint8_t>(0xFF << (8 - bits % 8));
}

}  // namespace

int32_t StoreBitmap::Stride() const {
    return static_cast<int32_t>(BitmapRowStride(BitCount, static_cast<uint64_t>(Width)));
}
int32_t StoreBitmap::RowBytes() const { return (BitCount * Width + 7) / 8; }
const uint8_t* StoreBitmap::TopRow(int32_t y) const {
    return Bits.data() + static_cast<size_t>(Height - 1 - y) * Stride();
}
uint8_t* StoreBitmap::TopRow(int32_t y) { return Bits.data() + static_cast<size_t>(Height - 1 - y) * Stride(); }

StoreBitmap MakeStoreBitmap(uint16_t bitCount, int32_t width, int32_t height, uint32_t seed, bool cleanPad) {
    StoreBitmap b;
    b.BitCount = bitCount;
    b.Width = width;
    b.Height = height;
    b.Header.assign(StoreHeaderBytes, 0);
    Put32(b.Header, 0, 40);
    Put32(b.Header, FieldWidth, static_cast<uint32_t>(width));
    Put32(b.Header, FieldHeight, static_cast<uint32_t>(height));
    Put16(b.Header, FieldPlanes, 1);
    Put16(b.Header, FieldBitCount, bitCount);
    Put32(b.Header, FieldXPelsPerMeter, 2835);
    Put32(b.Header, FieldYPelsPerMeter, 2835);
    std::mt19937 random(seed);
    for (uint32_t i = 40; i < StoreHeaderBytes; i++) b.Header[i] = static_cast<uint8_t>(random());
    b.Bits.resize(static_cast<size_t>(b.Stride()) * static_cast<size_t>(height > 0 ? height : 0));
    for (uint8_t& byte : b.Bits) byte = static_cast<uint8_t>(random());
    if (cleanPad) {
        for (int32_t y = 0; y < height; y++) CleanRow(b.TopRow(y), b);
    }
    return b;
}

void SetField16(StoreBitmap& bitmap, uint32_t field, uint16_t value) { Put16(bitmap.Header, field, value); }
void SetField32(StoreBitmap& bitmap, uint32_t field, uint32_t value) { Put32(bitmap.Header, field, value); }

std::vector<uint8_t> HeaderOfSize(const StoreBitmap& bitmap, uint32_t size) {
    uint32_t table = bitmap.BitCount <= 8 ? 4u << bitmap.BitCount : 0;
    std::vector<uint8_t> header(bitmap.Header.begin(), bitmap.Header.begin() + 40);
    header.resize(size, 0xEE);
    header.insert(header.end(), bitmap.Header.begin() + 40, bitmap.Header.begin() + 40 + table);
    Put32(header, FieldSize, size);
    return header;
}

std::vector<uint8_t> ExpectedTiffRows(const StoreBitmap& bitmap) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < bitmap.Height; y++) {
        const uint8_t* row = bitmap.TopRow(y);
        if (bitmap.BitCount == 24) {
            for (int32_t x = 0; x < bitmap.Width; x++) {
                out.push_back(row[3 * x + 2]);
                out.push_back(row[3 * x + 1]);
                out.push_back(row[3 * x]);
            }
        } else {
            out.insert(out.end(), row, row + bitmap.RowBytes());
        }
    }
    return out;
}

StoreBitmap BitmapRows(const StoreBitmap& bitmap, int32_t first, int32_t count) {
    StoreBitmap part = bitmap;
    part.Height = count;
    Put32(part.Header, FieldHeight, static_cast<uint32_t>(count));
    part.Bits.clear();
    // Bottom-up: the part's last row in memory is its top row.
    for (int32_t y = first + count - 1; y >= first; y--) {
        const uint8_t* row = bitmap.TopRow(y);
        part.Bits.insert(part.Bits.end(), row, row + bitmap.Stride());
    }
    return part;
}

std::vector<uint16_t> ExpectedColorMap(const StoreBitmap& bitmap, uint32_t clrUsed) {
    uint32_t colours = 1u << bitmap.BitCount;
    uint32_t given = clrUsed == 0 || clrUsed > colours ? colours : clrUsed;
    std::vector<uint16_t> map;
    for (uint32_t component : {2u, 1u, 0u}) {
        for (uint32_t i = 0; i < colours; i++) {
            map.push_back(i < given ? static_cast<uint16_t>(bitmap.Header[40 + 4 * i + component] << 8) : 0);
        }
    }
    return map;
}

TIFFExtraInfo ExtraWithDotRange(uint16_t low, uint16_t high) {
    TIFFExtraInfo extra{};
    extra.DotRange[0] = {low, high};
    return extra;
}

uint16_t FileWord(const std::vector<uint8_t>& file, uint32_t at) {
    return static_cast<uint16_t>(file.at(at) | (file.at(at + 1) << 8));
}

uint32_t FileLong(const std::vector<uint8_t>& file, uint32_t at) {
    return FileWord(file, at) | (static_cast<uint32_t>(FileWord(file, at + 2)) << 16);
}

FileEntry FindEntry(const std::vector<uint8_t>& file, uint16_t tag) {
    FileEntry found;
    uint32_t dir = FileLong(file, 4);
    uint16_t n = FileWord(file, dir);
    for (uint32_t i = 0; i < n; i++) {
        uint32_t at = dir + 2 + 12 * i;
        if (FileWord(file, at) != tag) continue;
        found = {FileWord(file, at + 2), FileLong(file, at + 4), FileLong(file, at + 8), true};
    }
    return found;
}

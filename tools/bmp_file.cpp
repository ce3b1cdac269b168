#include "bmp_file.h"

#include <cstring>

#include "host_os.h"

namespace {

const uint32_t kFileHeaderSize = 14;
const uint32_t kInfoHeaderSize = 40;
const uint32_t kLargestTable = 256;

uint32_t LoadU16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }

uint32_t LoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void StoreU16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void StoreU32(uint8_t* p, uint32_t v) {
    StoreU16(p, v);
    StoreU16(p + 2, v >> 16);
}

bool ReadAt(std::FILE* file, uint64_t offset, uint8_t* out, size_t count) {
    return SeekFile(file, offset) && std::fread(out, 1, count, file) == count;
}

std::string CheckCompression(uint32_t compression) {
    switch (compression) {
        case 0: return "";
        case 1:
        case 2: return "RLE-compressed BMP files are not supported; save it uncompressed";
        case 3:
        case 6: return "bit-field BMP files are not supported; save it as plain 24- or 32-bit RGB";
        default: return "compressed BMP files (compression " + std::to_string(compression) + ") are not supported";
    }
}

std::string CheckInfoHeader(const uint8_t* info, uint32_t infoSize, BmpLayout* layout) {
    if (infoSize < kInfoHeaderSize) {
        return "BMP header of " + std::to_string(infoSize) + " bytes is not supported (40 bytes or more needed)";
    }
    const int32_t width = static_cast<int32_t>(LoadU32(info + 4));
    const int32_t height = static_cast<int32_t>(LoadU32(info + 8));
    const uint32_t bits = LoadU16(info + 14);
    if (LoadU16(info + 12) != 1) return "the BMP header gives a plane count other than 1";
    std::string refusal = CheckCompression(LoadU32(info + 16));
    if (!refusal.empty()) return refusal;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        return std::to_string(bits) + "-bit BMP files are not supported (1, 4, 8, 24 or 32 bits)";
    }
    if (width <= 0 || height == 0 || height == INT32_MIN) return "the BMP header gives an empty or invalid size";
    layout->Width = width;
    layout->Height = height < 0 ? -height : height;
    layout->TopDown = height < 0;
    layout->BitCount = static_cast<uint16_t>(bits);
    layout->XPelsPerMeter = static_cast<int32_t>(LoadU32(info + 24));
    layout->YPelsPerMeter = static_cast<int32_t>(LoadU32(info + 28));
    return "";
}

// Loads the colour table that follows the info header; a table shorter than
// 2^bits entries (biClrUsed) is filled up with black.
std::string ReadColourTable(std::FILE* file, uint64_t at, uint32_t used, BmpLayout* layout) {
    if (layout->BitCount > 8) return "";
    const uint32_t full = 1u << layout->BitCount;
    const uint32_t entries = used == 0 ? full : used;
    if (entries > full) return "the BMP colour table has more entries than its depth allows";
    layout->ColourTable.assign(static_cast<size_t>(full) * 4, 0);
    if (!ReadAt(file, at, layout->ColourTable.data(), static_cast<size_t>(entries) * 4)) {
        return "the BMP file ends inside its colour table";
    }
    for (uint32_t i = 0; i < full; ++i) layout->ColourTable[i * 4 + 3] = 0;
    return "";
}

}  // namespace

uint64_t BitmapRowStride(uint32_t bitCount, uint32_t width) {
    return (static_cast<uint64_t>(bitCount) * width + 31) / 32 * 4;
}

std::string ReadBmpLayout(std::FILE* file, uint64_t fileSize, BmpLayout* layout) {
    if (fileSize == 0) return "the file is empty";
    uint8_t head[kFileHeaderSize + kInfoHeaderSize];
    if (fileSize < sizeof head || !ReadAt(file, 0, head, sizeof head)) return "too short for a BMP file";
    if (head[0] != 'B' || head[1] != 'M') return "not a BMP file (it does not start with \"BM\")";
    const uint32_t infoSize = LoadU32(head + kFileHeaderSize);
    std::string refusal = CheckInfoHeader(head + kFileHeaderSize, infoSize, layout);
    if (!refusal.empty()) return refusal;
    refusal = ReadColourTable(file, kFileHeaderSize + static_cast<uint64_t>(infoSize),
                              LoadU32(head + kFileHeaderSize + 32), layout);
    if (!refusal.empty()) return refusal;
    const uint64_t stride = BitmapRowStride(layout->BitCount, static_cast<uint32_t>(layout->Width));
    if (stride > UINT32_MAX / 2) return "the BMP rows are too wide";
    layout->RowStride = static_cast<uint32_t>(stride);
    layout->PixelOffset = LoadU32(head + 10);
    const uint64_t end = layout->PixelOffset + stride * static_cast<uint64_t>(layout->Height);
    if (end > fileSize) {
        return "truncated: the pixel rows need " + std::to_string(end) + " bytes, the file has " +
               std::to_string(fileSize);
    }
    return "";
}

bool ReadBmpRows(std::FILE* file, const BmpLayout& layout, int32_t firstRow, int32_t rows, uint8_t* out) {
    const uint64_t stride = layout.RowStride;
    if (!layout.TopDown) {
        // Bottom-up file: the block of rows is already in the host's order.
        const uint64_t firstInFile = static_cast<uint64_t>(layout.Height - firstRow - rows);
        return ReadAt(file, layout.PixelOffset + firstInFile * stride, out, static_cast<size_t>(stride * rows));
    }
    if (!SeekFile(file, layout.PixelOffset + static_cast<uint64_t>(firstRow) * stride)) return false;
    for (int32_t i = 0; i < rows; ++i) {
        uint8_t* row = out + static_cast<size_t>(rows - 1 - i) * stride;
        if (std::fread(row, 1, static_cast<size_t>(stride), file) != stride) return false;
    }
    return true;
}

std::vector<uint8_t> BmpFileHeaders(int32_t width, int32_t height, uint16_t bitCount, int32_t xPelsPerMeter,
                                    int32_t yPelsPerMeter, const uint8_t* colourTable, uint32_t entries) {
    if (entries > kLargestTable) entries = kLargestTable;
    const uint32_t headerBytes = kFileHeaderSize + kInfoHeaderSize + entries * 4;
    const uint64_t pixelBytes = BitmapRowStride(bitCount, static_cast<uint32_t>(width)) * static_cast<uint64_t>(height);
    const uint64_t total = headerBytes + pixelBytes;
    std::vector<uint8_t> out(headerBytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    // Files beyond 4 GiB cannot state their size; readers take it from the rows.
    StoreU32(&out[2], total > UINT32_MAX ? 0 : static_cast<uint32_t>(total));
    StoreU32(&out[10], headerBytes);
    uint8_t* info = &out[kFileHeaderSize];
    StoreU32(info, kInfoHeaderSize);
    StoreU32(info + 4, static_cast<uint32_t>(width));
    StoreU32(info + 8, static_cast<uint32_t>(height));
    StoreU16(info + 12, 1);
    StoreU16(info + 14, bitCount);
    StoreU32(info + 20, pixelBytes > UINT32_MAX ? 0 : static_cast<uint32_t>(pixelBytes));
    StoreU32(info + 24, static_cast<uint32_t>(xPelsPerMeter));
    StoreU32(info + 28, static_cast<uint32_t>(yPelsPerMeter));
    StoreU32(info + 32, entries);
    if (entries > 0) std::memcpy(info + kInfoHeaderSize, colourTable, static_cast<size_t>(entries) * 4);
    return out;
}

#include "bmp_file.h"

#include <cstdio>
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

const uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

// The usual masks of a 32-bit bit-field BMP: blue, green, red in bytes 0 to
// 2 and, when given, alpha in byte 3; the same pixels as a plain 32-bit BMP.
std::string CheckMasks(const uint8_t* masks, bool withAlpha) {
    const uint32_t red = LoadU32(masks), green = LoadU32(masks + 4), blue = LoadU32(masks + 8);
    const uint32_t alpha = withAlpha ? LoadU32(masks + 12) : 0;
    if (red == 0x00FF0000 && green == 0x0000FF00 && blue == 0x000000FF && (alpha == 0 || alpha == 0xFF000000)) {
        return "";
    }
    char text[160];
    std::snprintf(text, sizeof text,
                  "bit-field BMP masks red %08X, green %08X, blue %08X are not supported; only red 00FF0000, "
                  "green 0000FF00, blue 000000FF are",
                  static_cast<unsigned>(red), static_cast<unsigned>(green), static_cast<unsigned>(blue));
    return text;
}

std::string CheckEncoding(uint32_t compression, uint32_t bits, BmpLayout* layout) {
    switch (compression) {
        case kRgb: return "";
        case kRle8:
        case kRle4:
            if (bits != (compression == kRle8 ? 8u : 4u)) {
                return std::string(compression == kRle8 ? "RLE8" : "RLE4") + " compression needs " +
                       (compression == kRle8 ? "8" : "4") + " bits per pixel, not " + std::to_string(bits);
            }
            layout->Encoding = compression == kRle8 ? BmpRle8 : BmpRle4;
            return "";
        case kBitFields:
        case kAlphaBitFields:
            if (bits != 32) return "bit-field BMP files of " + std::to_string(bits) + " bits are not supported (32 bits are)";
            return "";
        case 4: return "JPEG-compressed BMP files are not supported";
        case 5: return "PNG-compressed BMP files are not supported";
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
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        return std::to_string(bits) + "-bit BMP files are not supported (1, 4, 8, 24 or 32 bits)";
    }
    std::string refusal = CheckEncoding(LoadU32(info + 16), bits, layout);
    if (!refusal.empty()) return refusal;
    if (width <= 0 || height == 0 || height == INT32_MIN) return "the BMP header gives an empty or invalid size";
    if (height < 0 && layout->Encoding != BmpPlain) return "an RLE-compressed BMP file cannot be top-down";
    layout->Width = width;
    layout->Height = height < 0 ? -height : height;
    layout->TopDown = height < 0;
    layout->FileBitCount = static_cast<uint16_t>(bits);
    layout->BitCount = bits == 32 && !layout->FourInks ? 24 : static_cast<uint16_t>(bits);
    layout->XPelsPerMeter = static_cast<int32_t>(LoadU32(info + 24));
    layout->YPelsPerMeter = static_cast<int32_t>(LoadU32(info + 28));
    return "";
}

// Loads the colour table that follows the info header; a table shorter than
// 2^bits entries (biClrUsed) is filled up with black. *end is where it ends.
std::string ReadColourTable(std::FILE* file, uint64_t at, uint32_t used, BmpLayout* layout, uint64_t* end) {
    *end = at;
    if (layout->FileBitCount > 8) return "";
    const uint32_t full = 1u << layout->FileBitCount;
    const uint32_t entries = used == 0 ? full : used;
    if (entries > full) return "the BMP colour table has more entries than its depth allows";
    layout->ColourTable.assign(static_cast<size_t>(full) * 4, 0);
    if (!ReadAt(file, at, layout->ColourTable.data(), static_cast<size_t>(entries) * 4)) {
        return "the BMP file ends inside its colour table";
    }
    for (uint32_t i = 0; i < full; ++i) layout->ColourTable[i * 4 + 3] = 0;
    *end = at + static_cast<uint64_t>(entries) * 4;
    return "";
}

// The bit-field masks, in the info header when it is large enough, else just
// after a 40-byte one. *end moves past masks that stand after the header.
std::string ReadMasks(std::FILE* file, const uint8_t* head, uint32_t infoSize, uint64_t* end) {
    const uint32_t compression = LoadU32(head + kFileHeaderSize + 16);
    if (compression != kBitFields && compression != kAlphaBitFields) return "";
    uint8_t masks[16] = {};
    const bool inHeader = infoSize >= 52;
    const size_t count = compression == kAlphaBitFields || infoSize >= 56 ? 16 : 12;
    if (inHeader) {
        std::vector<uint8_t> info(infoSize > 56 ? 56 : infoSize);
        if (!ReadAt(file, kFileHeaderSize, info.data(), info.size())) return "the BMP file ends inside its header";
        std::memcpy(masks, info.data() + 40, info.size() - 40 < count ? info.size() - 40 : count);
    } else if (!ReadAt(file, *end, masks, count)) {
        return "the BMP file ends inside its bit-field masks";
    } else {
        *end += count;
    }
    return CheckMasks(masks, count == 16);
}

std::string Offset(uint64_t n) { return std::to_string(n); }

// The pixel data must start after the headers and end inside the file.
std::string CheckExtent(uint64_t headersEnd, uint64_t fileSize, uint32_t declaredSize, uint32_t imageSize,
                        BmpLayout* layout) {
    const uint64_t at = layout->PixelOffset;
    if (at < headersEnd) {
        return "inconsistent BMP file: its pixel data offset " + Offset(at) + " points inside its headers, which end at byte " +
               Offset(headersEnd);
    }
    if (at >= fileSize) {
        return "inconsistent BMP file: its pixel data offset " + Offset(at) + " lies past its end (" + Offset(fileSize) +
               " bytes)";
    }
    if (layout->Encoding == BmpPlain) {
        const uint64_t end = at + static_cast<uint64_t>(layout->FileRowStride) * static_cast<uint64_t>(layout->Height);
        if (end > fileSize) {
            return "truncated: the pixel rows need " + Offset(end) + " bytes, the file has " + Offset(fileSize);
        }
    } else {
        layout->DataSize = imageSize != 0 ? imageSize : fileSize - at;
        if (at + layout->DataSize > fileSize) {
            return "truncated: the header gives " + Offset(layout->DataSize) + " bytes of RLE data from byte " + Offset(at) +
                   ", the file has " + Offset(fileSize);
        }
    }
    if (declaredSize > fileSize) {
        return "truncated: the BMP header gives a file size of " + Offset(declaredSize) + " bytes, the file has " +
               Offset(fileSize);
    }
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
    uint64_t headersEnd = kFileHeaderSize + static_cast<uint64_t>(infoSize);
    if (headersEnd > fileSize) return "the BMP file ends inside its header";
    refusal = ReadMasks(file, head, infoSize, &headersEnd);
    if (!refusal.empty()) return refusal;
    refusal = ReadColourTable(file, headersEnd, LoadU32(head + kFileHeaderSize + 32), layout, &headersEnd);
    if (!refusal.empty()) return refusal;
    const uint64_t fileStride = BitmapRowStride(layout->FileBitCount, static_cast<uint32_t>(layout->Width));
    if (fileStride > UINT32_MAX / 2) return "the BMP rows are too wide";
    layout->FileRowStride = static_cast<uint32_t>(fileStride);
    layout->RowStride = static_cast<uint32_t>(BitmapRowStride(layout->BitCount, static_cast<uint32_t>(layout->Width)));
    layout->PixelOffset = LoadU32(head + 10);
    return CheckExtent(headersEnd, fileSize, LoadU32(head + 2), LoadU32(head + kFileHeaderSize + 20), layout);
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

// The C interface's answers that every language binding must reproduce.
//
//   binding_reference layout FILE   the records' sizes and offsets and the
//                                   argument sizes on 32-bit x86, as the
//                                   header declares them
//   binding_reference calls DIR     the test picture in every depth (the
//                                   bindings' input), then the files stored
//                                   from it and the results of the reads
//                                   that the binding tests make
//
// What a binding test writes into its own folder must equal, byte for byte,
// what this program writes into DIR; binding_calls.txt in this folder names
// every call and the layout of each result file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vortiff.h"

namespace {

typedef std::vector<uint8_t> Bytes;

const int32_t PictureWidth = 37;
const int32_t PictureHeight = 29;
const uint16_t Depths[] = {1, 4, 8, 24, 32};

void PutLe16(Bytes* out, size_t at, uint32_t v) {
    (*out)[at] = static_cast<uint8_t>(v);
    (*out)[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PutLe32(Bytes* out, size_t at, uint32_t v) {
    PutLe16(out, at, v & 0xFFFF);
    PutLe16(out, at + 2, v >> 16);
}

uint32_t GetLe32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint32_t RowStride(uint32_t bitCount, int32_t width) {
    return (bitCount * static_cast<uint32_t>(width) + 31) / 32 * 4;
}

uint32_t PaletteEntries(uint32_t bitCount) { return bitCount <= 8 ? 1u << bitCount : 0; }

bool WriteFile(const std::string& path, const Bytes& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

void Append(Bytes* out, const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

// The sample c of pixel (x, y), y counted from the top: diagonal gradients
// with a ring and a hard edge, so that a swapped row, column or channel shows.
uint8_t Sample(int32_t x, int32_t y, int32_t c) {
    int32_t dx = x - 18, dy = y - 14;
    int32_t ring = (dx * dx + dy * dy) / 9 % 5 == 0 ? 101 : 0;
    int32_t edge = x > 30 ? 77 : 0;
    return static_cast<uint8_t>(x * 7 + y * 3 + c * 67 + ring + edge);
}

struct Picture {
    Bytes Header;  // info header and full colour table
    Bytes Bits;    // bottom-up rows
    Bytes Extra;   // the 20 bytes passed to StoreTIFF
};

Picture MakePicture(uint16_t bitCount) {
    Picture p;
    uint32_t entries = PaletteEntries(bitCount);
    p.Header.assign(40 + 4 * entries, 0);
    PutLe32(&p.Header, 0, 40);
    PutLe32(&p.Header, 4, PictureWidth);
    PutLe32(&p.Header, 8, PictureHeight);
    PutLe16(&p.Header, 12, 1);
    PutLe16(&p.Header, 14, bitCount);
    PutLe32(&p.Header, 24, 2835);
    PutLe32(&p.Header, 28, 3780);
    for (uint32_t i = 0; i < entries; ++i) {
        p.Header[40 + 4 * i] = static_cast<uint8_t>(i * 37 + 5);
        p.Header[41 + 4 * i] = static_cast<uint8_t>(i * 91 + 17);
        p.Header[42 + 4 * i] = static_cast<uint8_t>(255 - i * 13);
    }
    uint32_t stride = RowStride(bitCount, PictureWidth);
    p.Bits.assign(stride * PictureHeight, 0);
    for (int32_t y = 0; y < PictureHeight; ++y) {
        uint8_t* row = &p.Bits[stride * (PictureHeight - 1 - y)];
        for (int32_t x = 0; x < PictureWidth; ++x) {
            if (bitCount >= 8) {
                for (int32_t c = 0; c < bitCount / 8; ++c) row[x * (bitCount / 8) + c] = Sample(x, y, c);
            } else {
                uint32_t value = Sample(x, y, 0) & ((1u << bitCount) - 1);
                uint32_t bit = static_cast<uint32_t>(x) * bitCount;
                row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | (value << (8 - bitCount - bit % 8)));
            }
        }
    }
    p.Extra.assign(sizeof(TIFFExtraInfo), 0);
    if (bitCount == 32) {
        PutLe16(&p.Extra, 2, 12);
        PutLe16(&p.Extra, 4, 240);
    }
    return p;
}

TIFFExtraInfo ExtraFromBytes(const Bytes& b) {
    TIFFExtraInfo e;
    std::memcpy(&e, b.data(), sizeof e);
    return e;
}

// Header and colour table as the library wrote them into a 1,064-byte buffer.
void AppendBitmap(Bytes* out, const uint8_t* header, const Bytes& bits) {
    uint32_t bitCount = header[14] | (header[15] << 8);
    Append(out, header, 40 + 4 * PaletteEntries(bitCount));
    int32_t height = static_cast<int32_t>(GetLe32(header + 8));
    uint32_t used = RowStride(bitCount, static_cast<int32_t>(GetLe32(header + 4))) * static_cast<uint32_t>(height);
    Append(out, bits.data(), used);
}

int32_t QuerySize(const std::string& file) {
    int32_t size = 0;
    TIFFExtraInfo extra;
    uint8_t header[1064];
    ReadTIFF(file.c_str(), ModeQuery, 1, &size, &extra, header, nullptr, nullptr);
    return size;
}

// One whole-image or window read: extra info, header, colour table, rows.
bool ReadOnce(const std::string& file, uint32_t mode, int32_t reduction, int32_t size, Bytes* out) {
    TIFFExtraInfo extra = {};  // the reserved byte is never written
    uint8_t header[1064] = {0};
    Bytes bits(static_cast<size_t>(size));
    if (ReadTIFF(file.c_str(), mode, reduction, &size, &extra, header, bits.data(), nullptr) != StatusOk) return false;
    Append(out, &extra, sizeof extra);
    AppendBitmap(out, header, bits);
    return true;
}

// A band read into a buffer of `size` bytes: extra info, then each band.
bool ReadBands(const std::string& file, uint32_t firstMode, int32_t size, Bytes* out) {
    TIFFExtraInfo extra = {};
    uint8_t header[1064] = {0};
    Bytes bits(static_cast<size_t>(size));
    uint32_t status = ReadTIFF(file.c_str(), firstMode, 1, &size, &extra, header, bits.data(), nullptr);
    Append(out, &extra, sizeof extra);
    for (;;) {
        if (status != StatusOk && status != StatusMoreToCome) return false;
        AppendBitmap(out, header, bits);
        if (status == StatusOk) return true;
        status = ReadTIFF(file.c_str(), ModeNextBand, 1, &size, &extra, header, bits.data(), nullptr);
    }
}

int CancelCalls = 0;
uint8_t VORTIFF_CALL CancelAtThirdRow(float) { return ++CancelCalls < 3; }

// A one-strip bilevel image with compression 3: valid TIFF that is refused.
Bytes FaxFile() {
    const uint16_t tags[][2] = {{256, 8}, {257, 8}, {258, 1}, {259, 3}, {262, 0}, {273, 8 + 2 + 9 * 12 + 4},
                                {278, 8}, {279, 8}, {0, 0}};
    Bytes f(8 + 2 + 9 * 12 + 4 + 8, 0);
    f[0] = 'I', f[1] = 'I';
    PutLe16(&f, 2, 42);
    PutLe32(&f, 4, 8);
    PutLe16(&f, 8, 8);
    for (size_t i = 0; tags[i][0] != 0; ++i) {
        size_t at = 10 + 12 * i;
        PutLe16(&f, at, tags[i][0]);
        PutLe16(&f, at + 2, 3);  // SHORT
        PutLe32(&f, at + 4, 1);
        PutLe16(&f, at + 8, tags[i][1]);
    }
    return f;
}

bool Calls(const std::string& dir) {
    bool ok = true;
    for (uint16_t depth : Depths) {
        const std::string d = dir + "/", n = std::to_string(depth);
        Picture p = MakePicture(depth);
        ok &= WriteFile(d + "picture-" + n + ".header", p.Header) && WriteFile(d + "picture-" + n + ".bits", p.Bits) &&
              WriteFile(d + "picture-" + n + ".extra", p.Extra);
        for (uint32_t lzw = 0; lzw < 2; ++lzw) {
            std::string file = d + "store-" + n + (lzw ? "-lzw.tif" : "-none.tif");
            ok &= StoreTIFF(file.c_str(), lzw, ExtraFromBytes(p.Extra), p.Header.data(), p.Bits.data(), nullptr) ==
                  StatusOk;
        }
        const std::string lzwFile = d + "store-" + n + "-lzw.tif", plainFile = d + "store-" + n + "-none.tif";
        const int32_t stride = static_cast<int32_t>(RowStride(depth, PictureWidth));
        Bytes whole, reduced, window, up, down;
        ok &= ReadOnce(lzwFile, ModeBottomUp, 1, QuerySize(lzwFile), &whole);
        ok &= ReadOnce(lzwFile, ModeTopDown, 3, stride * PictureHeight, &reduced);
        SetTIFFWindow(5, 3, 20, 15);
        ok &= ReadOnce(lzwFile, ModeWindow, 1, stride * 13, &window);
        ok &= ReadBands(plainFile, ModeBottomUp, stride * 4 + 3, &up);
        ok &= ReadBands(lzwFile, ModeTopDown, stride * 6, &down);
        ok &= WriteFile(d + "read-" + n + "-whole.out", whole) && WriteFile(d + "read-" + n + "-reduced.out", reduced) &&
              WriteFile(d + "read-" + n + "-window.out", window) && WriteFile(d + "read-" + n + "-bands-up.out", up) &&
              WriteFile(d + "read-" + n + "-bands-down.out", down);
    }
    ok &= WriteFile(dir + "/refused-fax3.tif", FaxFile());

    TIFFExtraInfo extra;
    uint8_t header[1064];
    int32_t size = static_cast<int32_t>(RowStride(8, PictureWidth)) * PictureHeight;
    Bytes bits(static_cast<size_t>(size));
    const std::string picture8 = dir + "/store-8-lzw.tif", fax = dir + "/refused-fax3.tif",
                      missing = dir + "/missing.tif";
    uint32_t cancel = ReadTIFF(picture8.c_str(), ModeTopDown, 1, &size, &extra, header, bits.data(), CancelAtThirdRow);
    uint32_t refused = ReadTIFF(fax.c_str(), ModeQuery, 1, &size, &extra, header, nullptr, nullptr);
    uint32_t absent = ReadTIFF(missing.c_str(), ModeQuery, 1, &size, &extra, header, nullptr, nullptr);
    std::string text = "cancel " + std::to_string(cancel) + " calls " + std::to_string(CancelCalls) + "\nrefused " +
                       std::to_string(refused) + "\nmissing " + std::to_string(absent) + "\n";
    ok &= WriteFile(dir + "/errors.out", Bytes(text.begin(), text.end()));
    return ok;
}

// On 32-bit x86 every argument takes a 4-byte slot; a record passed by value
// takes as many slots as it needs.
uint32_t Slot(size_t size) { return static_cast<uint32_t>((size + 3) / 4 * 4); }
const uint32_t PointerSlot = 4;

void Line(std::string* out, const std::string& what, size_t a) { *out += what + " " + std::to_string(a) + "\n"; }

void Field(std::string* out, const char* name, size_t offset, size_t size) {
    *out += std::string("field ") + name + " " + std::to_string(offset) + " " + std::to_string(size) + "\n";
}

#define FIELD(out, type, label, member) \
    Field(out, #label "." #member, offsetof(type, member), sizeof(static_cast<type*>(nullptr)->member))

bool Layout(const std::string& file) {
    std::string s;
    Line(&s, "struct TIFFDotRange", sizeof(TIFFDotRange));
    FIELD(&s, TIFFDotRange, TIFFDotRange, Low);
    FIELD(&s, TIFFDotRange, TIFFDotRange, High);
    Line(&s, "struct TIFFExtraInfo", sizeof(TIFFExtraInfo));
    FIELD(&s, TIFFExtraInfo, TIFFExtraInfo, Separated);
    FIELD(&s, TIFFExtraInfo, TIFFExtraInfo, Reserved);
    FIELD(&s, TIFFExtraInfo, TIFFExtraInfo, DotRange);
    FIELD(&s, TIFFExtraInfo, TIFFExtraInfo, Predictor);
    Line(&s, "struct BitmapInfoHeader", sizeof(VortiffBitmapInfoHeader));
    FIELD(&s, VortiffBitmapInfoHeader, BitmapInfoHeader, biSize);
    FIELD(&s, VortiffBitmapInfoHeader, BitmapInfoHeader, biWidth);
    FIELD(&s, VortiffBitmapInfoHeader, BitmapInfoHeader, biHeight);
    FIELD(&s, VortiffBitmapInfoHeader, BitmapInfoHeader, biPlanes);
    FIELD(&s, VortiffBitmapInfoHeader, BitmapInfoHeader, biBitCount);
    FIELD(&s, VortiffBitmapInfoHeader, BitmapInfoHeader, biCompression);
    FIELD(&s, VortiffBitmapInfoHeader, BitmapInfoHeader, biSizeImage);
    FIELD(&s, VortiffBitmapInfoHeader, BitmapInfoHeader, biXPelsPerMeter);
    FIELD(&s, VortiffBitmapInfoHeader, BitmapInfoHeader, biYPelsPerMeter);
    FIELD(&s, VortiffBitmapInfoHeader, BitmapInfoHeader, biClrUsed);
    FIELD(&s, VortiffBitmapInfoHeader, BitmapInfoHeader, biClrImportant);
    Line(&s, "struct RgbQuad", sizeof(VortiffRgbQuad));
    FIELD(&s, VortiffRgbQuad, RgbQuad, rgbBlue);
    FIELD(&s, VortiffRgbQuad, RgbQuad, rgbGreen);
    FIELD(&s, VortiffRgbQuad, RgbQuad, rgbRed);
    FIELD(&s, VortiffRgbQuad, RgbQuad, rgbReserved);
    Line(&s, "args ReadTIFF", PointerSlot + Slot(sizeof(uint32_t)) + Slot(sizeof(int32_t)) + 5 * PointerSlot);
    Line(&s, "args StoreTIFF", PointerSlot + Slot(sizeof(uint32_t)) + Slot(sizeof(TIFFExtraInfo)) + 3 * PointerSlot);
    Line(&s, "args SetTIFFWindow", 4 * Slot(sizeof(uint32_t)));
    Line(&s, "args ProgressCallback", Slot(sizeof(float)));
    return WriteFile(file, Bytes(s.begin(), s.end()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "layout") == 0) return Layout(argv[2]) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "calls") == 0) return Calls(argv[2]) ? 0 : 1;
    std::fprintf(stderr, "usage: binding_reference layout FILE | calls DIR\n");
    return 2;
}

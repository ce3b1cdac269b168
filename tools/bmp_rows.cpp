// The pixel rows of a BMP file as the library takes them: bottom-up rows
// padded to 4 bytes, in the layout's BitCount. Plain files are read row by
// row; RLE files are decoded from the start of their data for each block of
// rows, keeping only the rows asked for, so that memory stays bounded by the
// block whatever the image's size.
#include <cstdio>
#include <cstring>
#include <vector>

#include "bmp_file.h"
#include "host_os.h"

namespace {

bool ReadAt(std::FILE* file, uint64_t offset, uint8_t* out, size_t count) {
    return SeekFile(file, offset) && std::fread(out, 1, count, file) == count;
}

// Blue, green, red of each 32-bit pixel; the fourth bytes are noted in the
// layout, so that the tool can say whether an alpha channel was dropped.
void DropFourthBytes(const uint8_t* in, uint8_t* out, BmpLayout* layout) {
    const int32_t width = layout->Width;
    uint8_t orBytes = layout->FourthOr, andBytes = layout->FourthAnd;
    for (int32_t x = 0; x < width; ++x) {
        out[3 * x] = in[4 * x];
        out[3 * x + 1] = in[4 * x + 1];
        out[3 * x + 2] = in[4 * x + 2];
        orBytes = static_cast<uint8_t>(orBytes | in[4 * x + 3]);
        andBytes = static_cast<uint8_t>(andBytes & in[4 * x + 3]);
    }
    layout->FourthOr = orBytes;
    layout->FourthAnd = andBytes;
    std::memset(out + 3 * static_cast<size_t>(width), 0, layout->RowStride - 3 * static_cast<size_t>(width));
}

bool ReadPlainRows(std::FILE* file, BmpLayout* layout, int32_t firstRow, int32_t rows, uint8_t* out) {
    const uint64_t fileStride = layout->FileRowStride;
    const bool convert = layout->FileBitCount != layout->BitCount;
    if (!layout->TopDown && !convert) {
        // Bottom-up file: the block of rows is already in the host's order.
        const uint64_t firstInFile = static_cast<uint64_t>(layout->Height - firstRow - rows);
        return ReadAt(file, layout->PixelOffset + firstInFile * fileStride, out, static_cast<size_t>(fileStride * rows));
    }
    std::vector<uint8_t> row(convert ? fileStride : 0);
    for (int32_t i = 0; i < rows; ++i) {
        // Row i of the block, from its top; it goes to the block's row rows-1-i from the bottom.
        const int32_t imageRow = firstRow + i;
        const uint64_t inFile = layout->TopDown ? imageRow : layout->Height - 1 - imageRow;
        uint8_t* target = out + static_cast<size_t>(rows - 1 - i) * layout->RowStride;
        uint8_t* into = convert ? row.data() : target;
        if (!ReadAt(file, layout->PixelOffset + inFile * fileStride, into, static_cast<size_t>(fileStride))) return false;
        if (convert) DropFourthBytes(row.data(), target, layout);
    }
    return true;
}

// Where decoded pixels go: the block's rows, bottom-up, each file row y
// (0 at the bottom) kept only when it falls inside the block.
struct RleTarget {
    uint8_t* Out;
    uint32_t Stride;
    int32_t Width;
    int32_t LowestRow;   // file row of the block's bottom row
    int32_t Rows;
    bool FourBits;
};

void PutPixel(const RleTarget& t, int32_t x, int32_t y, uint32_t index) {
    const int32_t r = y - t.LowestRow;
    if (x >= t.Width || r < 0 || r >= t.Rows) return;
    uint8_t* row = t.Out + static_cast<size_t>(r) * t.Stride;
    if (!t.FourBits) {
        row[x] = static_cast<uint8_t>(index);
        return;
    }
    const int shift = (x & 1) ? 0 : 4;
    row[x / 2] = static_cast<uint8_t>((row[x / 2] & ~(0xF << shift)) | ((index & 0xF) << shift));
}

// A byte source over the RLE data: -1 once the data ends.
struct RleInput {
    std::FILE* File;
    uint64_t Left;
};

int NextByte(RleInput* in) {
    if (in->Left == 0) return -1;
    in->Left -= 1;
    const int c = std::getc(in->File);
    if (c == EOF) in->Left = 0;
    return c == EOF ? -1 : c;
}

// RLE8 and RLE4: pairs (count, value) repeat a value (RLE4: its two nibbles
// in turn); a count of 0 is an escape: 0 ends a row, 1 the bitmap, 2 moves
// by the next two bytes (right, up), 3 or more gives that many pixels as
// they stand, padded to a 16-bit boundary. Data that ends early or runs past
// the image leaves the remaining pixels at index 0.
bool DecodeRle(std::FILE* file, const BmpLayout& layout, const RleTarget& t) {
    if (!SeekFile(file, layout.PixelOffset)) return false;
    RleInput in = {file, layout.DataSize};
    int32_t x = 0, y = 0;
    const int32_t highestRow = t.LowestRow + t.Rows;
    while (y < highestRow) {
        const int count = NextByte(&in), value = NextByte(&in);
        if (count < 0 || value < 0) return true;
        if (count > 0) {
            for (int i = 0; i < count; ++i, ++x) {
                PutPixel(t, x, y, t.FourBits ? ((i & 1) ? value & 0xF : value >> 4) : static_cast<uint32_t>(value));
            }
        } else if (value == 0) {
            x = 0;
            y += 1;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            const int right = NextByte(&in), up = NextByte(&in);
            if (right < 0 || up < 0) return true;
            x += right;
            y += up;
        } else {
            int byte = 0;
            const int bytes = t.FourBits ? (value + 1) / 2 : value;
            for (int i = 0; i < value; ++i, ++x) {
                if (!t.FourBits || (i & 1) == 0) byte = NextByte(&in);
                if (byte < 0) return true;
                PutPixel(t, x, y, t.FourBits ? ((i & 1) ? byte & 0xF : byte >> 4) : static_cast<uint32_t>(byte));
            }
            if (bytes & 1) NextByte(&in);
        }
        // Pixels past the right edge are dropped; x stays bounded however
        // long the data runs on.
        if (x > t.Width) x = t.Width;
    }
    return true;
}

}  // namespace

bool ReadBmpRows(std::FILE* file, BmpLayout* layout, int32_t firstRow, int32_t rows, uint8_t* out) {
    if (layout->Encoding == BmpPlain) return ReadPlainRows(file, layout, firstRow, rows, out);
    std::memset(out, 0, static_cast<size_t>(rows) * layout->RowStride);
    const RleTarget target = {out, layout->RowStride, layout->Width, layout->Height - firstRow - rows, rows,
                              layout->Encoding == BmpRle4};
    return DecodeRle(file, *layout, target);
}

// One file, one set of pixels: over the hostile files (small files of every
// compression with each byte changed and each truncation) and the fuzz
// corpora (the seed files and every stored read finding), every read mode
// gives, for each row it shares with the whole read, the whole read's bytes,
// wherever both calls succeed: bands top down and bottom up, windows that
// start inside a strip or a tile, and reduced reads; in strips and in tiles.
// Each file is read twice, with strip worker threads and without, and every
// call of the two must give the same status, header and bits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bitmap_expect.h"
#include "bitmap_stride.h"
#include "compressed_tiff.h"
#include "lzw_stream_builder.h"
#include "packbits_encoder.h"
#include "raster_bitmap.h"
#include "read/strip_workers.h"
#include "read_call.h"
#include "read_case.h"
#include "seed_files.h"
#include "temp_dir.h"
#include "tiled_tiff.h"
#include "vortiff.h"

namespace {

struct Bitmap {
    uint32_t Status = 0xFFFFFFFF;
    int32_t Width = 0, Height = 0;
    uint32_t Bits = 0;
    std::vector<uint8_t> Rows;  // bottom-up, as delivered

    size_t Stride() const { return static_cast<size_t>(BitmapRowStride(Bits, Width)); }
};

// What every call gave, in order: its status, header and whole buffer.
std::vector<uint8_t> Transcript;

// One call's outcome, added to the transcript, its rows cut to the bitmap
// its header describes.
Bitmap Taken(const ReadOutcome& o) {
    Bitmap b;
    b.Status = o.Status;
    b.Rows = o.Bits;
    Transcript.push_back(static_cast<uint8_t>(b.Status));
    Transcript.insert(Transcript.end(), o.Header.begin(), o.Header.begin() + 40);
    Transcript.insert(Transcript.end(), b.Rows.begin(), b.Rows.end());
    b.Width = o.Width();
    b.Height = o.Height();
    b.Bits = o.BitCount();
    if (b.Status == 0 || b.Status == StatusMoreToCome) b.Rows.resize(b.Stride() * static_cast<size_t>(b.Height));
    return b;
}

Bitmap Call(const std::string& path, uint32_t mode, int32_t reduction, int32_t bufferSize) {
    if (mode == ModeNextBand) return Taken(ReadNextBand(bufferSize));
    return Taken(BufferedRead(path, mode, reduction, bufferSize, 256));
}

// Rows [first, last] and columns [left, right] of the whole image, every r-th, bottom-up.
std::vector<uint8_t> Part(const Bitmap& whole, uint32_t first, uint32_t last, uint32_t left, uint32_t right, uint32_t r) {
    const peerread::Bitmap image{whole.Width, whole.Height, static_cast<uint16_t>(whole.Bits), whole.Rows};
    return peerread::Part(image, static_cast<int32_t>(left), static_cast<int32_t>(first), static_cast<int32_t>(right),
                          static_cast<int32_t>(last), static_cast<int32_t>(r))
        .Bytes;
}

// Band reads of two rows a call; the bands in image order must make the whole image.
void ExpectBands(const std::string& name, const std::string& path, const Bitmap& whole, uint32_t first) {
    int32_t buffer = static_cast<int32_t>(2 * whole.Stride());
    std::vector<std::vector<uint8_t>> bands;
    Bitmap b = Call(path, first, 1, buffer);
    for (int guard = 0; b.Status == StatusMoreToCome && guard <= whole.Height; guard++) {
        bands.push_back(b.Rows);
        b = Call(path, ModeNextBand, 1, buffer);
    }
    if (b.Status != 0) {
        CloseReadSide();
        return;
    }
    bands.push_back(b.Rows);
    std::vector<uint8_t> joined;
    // Bottom-up bands come in memory order; top-down ones in the reverse.
    if (first == ModeTopDown) std::reverse(bands.begin(), bands.end());
    for (const auto& band : bands) joined.insert(joined.end(), band.begin(), band.end());
    EXPECT_TRUE(joined == whole.Rows) << name << ": bands " << (first == ModeTopDown ? "top down" : "bottom up");
}

void ExpectModesAgreeOnce(const std::string& name, const std::vector<uint8_t>& file) {
    std::string path = TempPath("agreement.tif");
    WriteWholeFile(path, file);
    const ReadOutcome query = QueryTiff(path);
    const int32_t size = query.BufferSize;
    if (query.Status != 0 || size > (1 << 20)) return;
    Bitmap whole = Call(path, ModeTopDown, 1, size);
    if (whole.Status != 0) return;
    const uint32_t w = static_cast<uint32_t>(whole.Width), h = static_cast<uint32_t>(whole.Height);
    if (h > 1) {
        ExpectBands(name, path, whole, ModeTopDown);
        ExpectBands(name, path, whole, ModeBottomUp);
    }
    // Windows of rows that start inside strips, whole rows and a column range.
    const uint32_t windows[][4] = {{0, h / 3, w - 1, h - 1}, {0, h / 2, w - 1, h / 2}, {w / 3, 1, w - 1, h - 2},
                                   {0, h - 1, w / 2, h - 1}};
    for (const auto& win : windows) {
        if (win[1] >= h || win[3] < win[1] || win[3] >= h || win[2] < win[0]) continue;
        Bitmap part = Taken(WindowRead(path, win, size, 256));
        if (part.Status != 0) continue;
        EXPECT_TRUE(part.Rows == Part(whole, win[1], win[3], win[0], win[2], 1))
            << name << ": window " << win[0] << "," << win[1] << "," << win[2] << "," << win[3];
    }
    for (int32_t r : {2, 3}) {
        Bitmap reduced = Call(path, ModeTopDown, r, size);
        if (reduced.Status != 0) continue;
        EXPECT_TRUE(reduced.Rows == Part(whole, 0, h - 1, 0, w - 1, static_cast<uint32_t>(r))) << name << ": reduction " << r;
    }
}

void ExpectModesAgree(const std::string& name, const std::vector<uint8_t>& file) {
    std::vector<uint8_t> serial;
    for (int8_t workers : {-1, 1}) {
        Transcript.clear();
        StripWorkersSwitch = workers;
        ExpectModesAgreeOnce(name, file);
        if (workers < 0) serial.swap(Transcript);
    }
    StripWorkersSwitch = 0;
    EXPECT_TRUE(serial == Transcript) << name << ": worker threads changed a read";
}

// Small files of several strips, one a compression and depth.
std::vector<NamedBytes> SmallFiles() {
    std::vector<NamedBytes> files;
    struct Kind {
        uint32_t Bits;
        uint16_t Compression;
    } kinds[] = {{4, 1}, {24, 1}, {8, CompressionLzw}, {24, CompressionLzw}, {1, CompressionPackBits}, {8, CompressionPackBits}};
    for (const Kind& k : kinds) {
        TestImage image;
        image.Width = k.Bits == 1 ? 21 : 13;
        image.Length = 7;
        image.PixelBits = k.Bits;
        image.RowsPerStrip = 3;
        image.Order = k.Bits == 8 ? ByteOrder::Big : ByteOrder::Little;
        std::vector<std::vector<uint8_t>> strips = StripsOfRows(image, RandomRows(image));
        for (auto& s : strips) s = k.Compression == CompressionLzw ? LzwEncode(s) : k.Compression == CompressionNone ? s : PackBitsEncode(s);
        files.push_back({std::to_string(k.Bits) + "-bit compression " + std::to_string(k.Compression),
                         CompressedTiff(image, k.Compression, strips).Build()});
    }
    // The same in tiles of 5 x 3 (edge tiles on both sides), differenced
    // where the samples are bytes.
    for (const Kind& k : kinds) {
        TestImage image;
        image.Width = k.Bits == 1 ? 21 : 13;
        image.Length = 7;
        image.PixelBits = k.Bits;
        image.Order = k.Bits == 24 ? ByteOrder::Big : ByteOrder::Little;
        const TileShape shape{k.Bits == 1 ? 16u : 5u, 3, k.Compression, static_cast<uint16_t>(k.Bits >= 8 ? 2 : 1)};
        files.push_back({std::to_string(k.Bits) + "-bit tiles, compression " + std::to_string(k.Compression),
                         TiledTiff(image, RandomRows(image), shape).Build()});
    }
    return files;
}

TEST(ModeAgreement, HostileFilesGiveOneImageInEveryMode) {
    for (const NamedBytes& f : SmallFiles()) {
        ExpectModesAgree(f.Name, f.Bytes);
        for (size_t i = 0; i < f.Bytes.size(); i++) {
            for (uint8_t v : {static_cast<uint8_t>(~f.Bytes[i]), uint8_t{0}, uint8_t{0xFF}}) {
                std::vector<uint8_t> changed = f.Bytes;
                changed[i] = v;
                ExpectModesAgree(f.Name + " byte " + std::to_string(i) + " = " + std::to_string(v), changed);
            }
            std::vector<uint8_t> cut(f.Bytes.begin(), f.Bytes.begin() + static_cast<ptrdiff_t>(i));
            ExpectModesAgree(f.Name + " cut to " + std::to_string(i), cut);
        }
    }
}

TEST(ModeAgreement, FuzzCorporaGiveOneImageInEveryMode) {
    for (const NamedBytes& f : SeedTiffFiles()) ExpectModesAgree(f.Name, f.Bytes);
    const char* source = std::getenv("VORTIFF_SOURCE_DIR");
    ASSERT_NE(nullptr, source) << "ctest sets VORTIFF_SOURCE_DIR";
    namespace fs = std::filesystem;
    for (const char* folder : {"read", "differential"}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(fs::path(source) / "tests" / "data" / "fuzz-regressions" / folder, ec)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Read findings carry the case's option block before the file.
            size_t skip = std::string(folder) == "read" ? std::min(bytes.size(), ReadOptionBytes) : 0;
            ExpectModesAgree(entry.path().filename().string(),
                             std::vector<uint8_t>(bytes.begin() + static_cast<ptrdiff_t>(skip), bytes.end()));
        }
    }
}

}  // namespace

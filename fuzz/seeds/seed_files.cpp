#include "seed_files.h"

#include <zlib.h>

#include <cstddef>
#include <cstdio>

#include "bitmap_expect.h"
#include "store_bitmap.h"
#include "temp_dir.h"
#include "tiff_builder.h"
#include "vortiff.h"

namespace {

// PackBits as a plain encoder writes it: runs of 3 or more repeated bytes,
// literals of at most 128 bytes between them.
std::vector<uint8_t> PackBits(const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < in.size()) {
        size_t run = 1;
        while (i + run < in.size() && run < 128 && in[i + run] == in[i]) run++;
        if (run >= 3) {
            out.push_back(static_cast<uint8_t>(257 - run));
            out.push_back(in[i]);
            i += run;
            continue;
        }
        size_t start = i, n = 0;
        while (i < in.size() && n < 128 && !(i + 2 < in.size() && in[i] == in[i + 1] && in[i] == in[i + 2])) i++, n++;
        out.push_back(static_cast<uint8_t>(n - 1));
        out.insert(out.end(), in.begin() + static_cast<ptrdiff_t>(start), in.begin() + static_cast<ptrdiff_t>(i));
    }
    return out;
}

// Codes of any width, most significant bit first.
class CodeStream {
public:
    CodeStream& Put(uint32_t code, uint32_t width) {
        for (uint32_t i = width; i-- > 0;) {
            acc_ = static_cast<uint8_t>(acc_ << 1 | ((code >> i) & 1));
            if (++n_ == 8) {
                bytes_.push_back(acc_);
                n_ = 0;
            }
        }
        return *this;
    }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> b = bytes_;
        if (n_ > 0) b.push_back(static_cast<uint8_t>(acc_ << (8 - n_)));
        return b;
    }

private:
    std::vector<uint8_t> bytes_;
    uint8_t acc_ = 0;
    uint32_t n_ = 0;
};

// A bitmap stored by the library's own writer, as file bytes.
std::vector<uint8_t> StoredFile(uint16_t bits, int32_t width, int32_t height, uint32_t mode) {
    StoreBitmap bitmap = MakeStoreBitmap(bits, width, height, 7u * bits + mode);
    std::string path = TempPath("seed-store.tif");
    if (StoreTIFF(path.c_str(), mode, TIFFExtraInfo{}, bitmap.Header.data(), bitmap.Bits.data(), nullptr) != 0) return {};
    std::vector<uint8_t> file = ReadWholeFile(path);
    std::remove(path.c_str());
    return file;
}

// The strips of a file the writer made (always little-endian).
std::vector<std::vector<uint8_t>> StripsOf(const std::vector<uint8_t>& file) {
    std::vector<std::vector<uint8_t>> strips;
    if (file.size() < 8) return strips;
    FileEntry offsets = FindEntry(file, 273), counts = FindEntry(file, 279);
    for (uint32_t i = 0; i < offsets.Count && offsets.Found && counts.Found; i++) {
        uint32_t at = offsets.Count == 1 ? offsets.Value : FileLong(file, offsets.Value + 4 * i);
        uint32_t n = counts.Count == 1 ? counts.Value : FileLong(file, counts.Value + 4 * i);
        if (at + static_cast<uint64_t>(n) <= file.size()) strips.emplace_back(file.begin() + at, file.begin() + at + n);
    }
    return strips;
}

std::vector<uint8_t> Joined(const std::vector<std::vector<uint8_t>>& strips) {
    std::vector<uint8_t> all;
    for (const auto& s : strips) all.insert(all.end(), s.begin(), s.end());
    return all;
}

// zlib's stream of raw at level 6 (empty if zlib fails).
std::vector<uint8_t> ZlibStream(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return {};
    packed.resize(size);
    return packed;
}

// A 13 x 6 random-row image (greyscale or RGB) in strips of two rows, each
// encoded by encode; row `flat` is one repeated byte, for runs or matches.
std::vector<uint8_t> TwoRowStripFile(uint32_t bits, ByteOrder order, uint16_t compression, uint32_t flat,
                                     uint8_t flatByte, std::vector<uint8_t> (*encode)(const std::vector<uint8_t>&),
                                     bool predictor = false) {
    TestImage image;
    image.Width = 13;
    image.Length = 6;
    image.PixelBits = bits;
    image.RowsPerStrip = 2;
    image.Order = order;
    auto rows = RandomRows(image);
    rows[flat].assign(rows[flat].size(), flatByte);
    std::vector<std::vector<uint8_t>> strips;
    for (uint32_t r = 0; r < image.Length; r += 2) {
        std::vector<uint8_t> raw = rows[r];
        raw.insert(raw.end(), rows[r + 1].begin(), rows[r + 1].end());
        strips.push_back(encode(raw));
        if (strips.back().empty()) return {};
    }
    TiffBuilder b(order);
    b.Tag(256, TypeLong, {image.Width}).Tag(257, TypeLong, {image.Length}).Tag(259, TypeShort, {compression});
    if (bits == 24) {
        b.Tag(258, TypeShort, {8, 8, 8}).Tag(262, TypeShort, {2});
    } else {
        b.Tag(258, TypeShort, {bits}).Tag(262, TypeShort, {1});
    }
    if (predictor) b.Tag(317, TypeShort, {2});
    return b.Strips(strips).Tag(278, TypeShort, {2}).Build();
}

// PackBits strips, a run in row 1 for the replicate headers.
std::vector<uint8_t> PackBitsFile(uint32_t bits, ByteOrder order) {
    return TwoRowStripFile(bits, order, 32773, 1, 0x77, PackBits);
}

// zlib streams under compression 8 or its older number 32946, row 2 a run
// of matches at distance 1, optionally marked Predictor 2.
std::vector<uint8_t> DeflateFile(uint32_t bits, ByteOrder order, uint16_t compression, bool predictor) {
    return TwoRowStripFile(bits, order, compression, 2, 0x41, ZlibStream, predictor);
}

void Add(std::vector<NamedBytes>& out, const std::string& name, const std::vector<uint8_t>& bytes) {
    if (!bytes.empty()) out.push_back(NamedBytes{name, bytes});
}

}  // namespace

std::vector<NamedBytes> SeedTiffFiles() {
    std::vector<NamedBytes> files;
    for (uint32_t bits : {1u, 4u, 8u, 24u, 32u}) {
        for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
            TestImage image;
            image.Width = 11;
            image.Length = 7;
            image.PixelBits = bits;
            image.RowsPerStrip = order == ByteOrder::Big ? 3 : 0;
            image.Order = order;
            std::string name = "raw" + std::to_string(bits) + (order == ByteOrder::Big ? "-mm" : "-ii");
            Add(files, name, UncompressedTiff(image, RandomRows(image)).Build());
        }
        Add(files, "lzw" + std::to_string(bits), StoredFile(static_cast<uint16_t>(bits), 37, 40, 1));
        Add(files, "stored" + std::to_string(bits), StoredFile(static_cast<uint16_t>(bits), 9, 5, 0));
    }
    Add(files, "lzw-one-strip-in-pieces", StoredFile(8, 9000, 2, 1));
    Add(files, "packbits1", PackBitsFile(1, ByteOrder::Little));
    Add(files, "packbits24-mm", PackBitsFile(24, ByteOrder::Big));
    Add(files, "deflate1", DeflateFile(1, ByteOrder::Little, 8, false));
    Add(files, "deflate24-mm", DeflateFile(24, ByteOrder::Big, 8, false));
    Add(files, "deflate24-predictor", DeflateFile(24, ByteOrder::Little, 8, true));
    Add(files, "deflate1-old-number", DeflateFile(1, ByteOrder::Big, 32946, false));
    SimpleImage bilevel;
    bilevel.Photometric = 0;
    Add(files, "white-is-zero", SimpleTiff(bilevel, {0xF0, 0x0F}).Build());
    TiffBuilder extras = SimpleTiff(SimpleImage{}, {0x80, 0x01});
    extras.Tag(282, TypeRational, {72, 1}).Tag(283, TypeRational, {300, 1}).Tag(296, TypeShort, {2});
    extras.Tag(336, TypeShort, {0, 255}).Tag(317, TypeShort, {2}).Tag(270, TypeAscii, {'h', 'i', 0});
    Add(files, "resolution-dotrange-predictor", extras.Build());
    return files;
}

std::vector<NamedBytes> SeedPackBitsStrips() {
    std::vector<NamedBytes> strips;
    std::vector<uint8_t> mixed;
    for (int i = 0; i < 300; i++) mixed.push_back(static_cast<uint8_t>(i % 5 == 0 ? 9 : i * 7));
    Add(strips, "mixed", PackBits(mixed));
    Add(strips, "no-op-headers", std::vector<uint8_t>(64, 128));
    Add(strips, "literal-cut-short", {127, 1, 2, 3});
    Add(strips, "replicate-without-byte", {0x81});
    Add(strips, "longest-runs", {0x81, 0xAA, 0x81, 0x55, 0x00, 0x42});
    return strips;
}

std::vector<NamedBytes> SeedLzwStrips() {
    std::vector<NamedBytes> strips;
    Add(strips, "writer-strips", Joined(StripsOf(StoredFile(24, 40, 64, 1))));
    Add(strips, "writer-single-strip", Joined(StripsOf(StoredFile(8, 8200, 3, 1))));
    CodeStream clears;
    for (int i = 0; i < 40; i++) clears.Put(256, 9);
    Add(strips, "all-clear-codes", clears.Bytes());
    // Fill the whole table, entry 4,095 included (codes never pass 12 bits),
    // then a Clear in 12 bits and more codes; and the same going on without
    // the Clear.
    for (bool clear : {true, false}) {
        CodeStream full;
        full.Put(256, 9).Put(65, 9);
        uint32_t width = 9;
        for (uint32_t next = 258; next < 4096; next++) {
            full.Put(65 + next % 3, width);
            if (next + 2 == (1u << width) && width < 12) width++;
        }
        if (clear) full.Put(256, 12).Put(66, 9).Put(67, 9).Put(257, 9);
        if (!clear) full.Put(66, 12).Put(67, 12);
        Add(strips, clear ? "whole-table-then-clear" : "whole-table-without-clear", full.Bytes());
    }
    // Code 300 before it exists, then codes that would chain through stale entries.
    CodeStream cyclic;
    cyclic.Put(256, 9).Put(300, 9).Put(300, 9).Put(259, 9).Put(258, 9).Put(259, 9).Put(257, 9);
    Add(strips, "stale-and-cyclic", cyclic.Bytes());
    CodeStream endThenMore;
    endThenMore.Put(256, 9).Put(72, 9).Put(105, 9).Put(257, 9).Put(256, 9).Put(33, 9);
    Add(strips, "end-mid-strip", endThenMore.Bytes());
    return strips;
}

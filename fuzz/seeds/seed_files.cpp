#include "seed_files.h"

#include <zlib.h>

#include <cstddef>
#include <cstdio>

#include "bitmap_expect.h"
#include "old_lzw_encoder.h"
#include "store_bitmap.h"
#include "temp_dir.h"
#include "tiff_builder.h"
#include "tiled_tiff.h"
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
    FileEntry offsets = FindEntry(file, TagStripOffsets), counts = FindEntry(file, TagStripByteCounts);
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
                                     bool predictor = false, TiffLayout layout = TiffLayout::Classic) {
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
    TiffBuilder b(order, layout);
    b.Tag(TagImageWidth, TypeLong, {image.Width}).Tag(TagImageLength, TypeLong, {image.Length});
    b.Tag(TagCompression, TypeShort, {compression});
    if (bits == 24) {
        b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8}).Tag(TagPhotometric, TypeShort, {PhotometricRgb});
    } else {
        b.Tag(TagBitsPerSample, TypeShort, {bits}).Tag(TagPhotometric, TypeShort, {PhotometricBlackIsZero});
    }
    if (predictor) b.Tag(TagPredictor, TypeShort, {PredictorHorizontal});
    return b.Strips(strips).Tag(TagRowsPerStrip, TypeShort, {2}).Build();
}

// PackBits strips, a run in row 1 for the replicate headers.
std::vector<uint8_t> PackBitsFile(uint32_t bits, ByteOrder order, TiffLayout layout = TiffLayout::Classic) {
    return TwoRowStripFile(bits, order, CompressionPackBits, 1, 0x77, PackBits, false, layout);
}

// zlib streams under compression 8 or its older number 32946, row 2 a run
// of matches at distance 1, optionally marked Predictor 2.
std::vector<uint8_t> DeflateFile(uint32_t bits, ByteOrder order, uint16_t compression, bool predictor) {
    return TwoRowStripFile(bits, order, compression, 2, 0x41, ZlibStream, predictor);
}

void Add(std::vector<NamedBytes>& out, const std::string& name, const std::vector<uint8_t>& bytes) {
    if (!bytes.empty()) out.push_back(NamedBytes{name, bytes});
}

// The writer's LZW strips of a 24- or 32-bit image, in a BigTIFF file.
std::vector<uint8_t> BigLzwFile(uint16_t bits, ByteOrder order) {
    std::vector<std::vector<uint8_t>> strips = StripsOf(StoredFile(bits, 37, 40, 1));
    if (strips.size() != 1) return {};
    TiffBuilder b(order, TiffLayout::Big);
    b.Tag(TagImageWidth, TypeShort, {37}).Tag(TagImageLength, TypeShort, {40});
    b.Tag(TagCompression, TypeShort, {CompressionLzw});
    if (bits == 24) {
        b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8}).Tag(TagPhotometric, TypeShort, {PhotometricRgb});
    } else {
        b.Tag(TagBitsPerSample, TypeShort, {8, 8, 8, 8}).Tag(TagPhotometric, TypeShort, {PhotometricSeparated});
    }
    return b.Strips(strips).Tag(TagRowsPerStrip, TypeShort, {40}).Build();
}

// Directories that bend the rules as peers tolerate, and tags only recorded.
void AddTolerated(std::vector<NamedBytes>& files) {
    TiffBuilder rgb(ByteOrder::Big, TiffLayout::Big);
    rgb.Tag(TagImageWidth, TypeSignedShort, {3}).Tag(TagImageLength, TypeSignedLong, {2});
    rgb.Tag(TagBitsPerSample, TypeShort, {8}).Tag(TagSamplesPerPixel, TypeShort, {3});
    rgb.Tag(TagXResolution, TypeShort, {72}).Tag(TagYResolution, TypeRational, {72, 0});
    rgb.RawTag(TagOrientation, TypeShort, 0, 0);
    rgb.Tag(TagTileWidth, TypeShort, {16}).Tag(TagTileLength, TypeShort, {16}).Tag(TagTileOffsets, TypeLong8, {16});
    rgb.Tag(TagTileByteCounts, TypeLong8, {18});
    rgb.Tag(TagExtraSamples, TypeShort, {2}).Tag(TagSampleFormat, TypeShort, {1, 1, 1});
    rgb.Strips({std::vector<uint8_t>(18, 0x5C)});
    Add(files, "tolerated-rgb-bigtiff-mm", rgb.Build());
    TiffBuilder palette;
    std::vector<uint32_t> map(48);
    for (size_t i = 0; i < map.size(); i++) map[i] = static_cast<uint32_t>(i * 5);
    palette.Tag(TagImageWidth, TypeLong, {5}).Tag(TagImageLength, TypeLong, {2}).Tag(TagBitsPerSample, TypeShort, {4});
    palette.Tag(TagPhotometric, TypeShort, {PhotometricPalette});
    palette.Tag(TagColorMap, TypeShort, map).Strips({{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}});
    Add(files, "colour-map-of-8-bit-values", palette.Build());
}

// One kind of the sample stage or of separate planes, uncompressed or
// PackBits: samples of `bits` bits, `samples` per pixel (extra ones named
// alpha), `planes` 1 or 2, a strip of two rows each (per plane).
struct KindSeed {
    const char* Name;
    uint16_t Photometric;
    uint16_t Bits;
    uint16_t Samples;
    uint16_t Planar;
    uint16_t Predictor;
    ByteOrder Order;
    bool PackBitsStrips;
};

std::vector<uint8_t> KindFile(const KindSeed& k) {
    const uint32_t width = 7, height = 4, rows = 2;
    const uint32_t colours = k.Photometric == PhotometricRgb ? 3 : k.Photometric == PhotometricSeparated ? 4 : 1;
    const uint32_t perRow = k.Planar == 2 ? 1 : k.Samples;
    const uint32_t rowBytes = (width * perRow * k.Bits + 7) / 8;
    TiffBuilder b(k.Order);
    std::vector<std::vector<uint8_t>> strips;
    for (uint32_t plane = 0; plane < (k.Planar == 2 ? k.Samples : 1); plane++) {
        for (uint32_t y = 0; y < height; y += rows) {
            std::vector<uint8_t> raw(rows * rowBytes);
            for (size_t i = 0; i < raw.size(); i++) raw[i] = static_cast<uint8_t>(i * 29 + y * 7 + plane * 61);
            strips.push_back(k.PackBitsStrips ? PackBits(raw) : raw);
        }
    }
    b.Tag(TagImageWidth, TypeShort, {width}).Tag(TagImageLength, TypeShort, {height});
    b.Tag(TagCompression, TypeShort, {k.PackBitsStrips ? 32773u : 1u});
    b.Tag(TagBitsPerSample, TypeShort, std::vector<uint32_t>(k.Samples, k.Bits));
    b.Tag(TagPhotometric, TypeShort, {k.Photometric});
    b.Tag(TagSamplesPerPixel, TypeShort, {k.Samples}).Tag(TagRowsPerStrip, TypeShort, {rows});
    b.Tag(TagPlanarConfiguration, TypeShort, {k.Planar});
    if (k.Predictor != PredictorNone) b.Tag(TagPredictor, TypeShort, {k.Predictor});
    if (k.Samples > colours) b.Tag(TagExtraSamples, TypeShort, std::vector<uint32_t>(k.Samples - colours, 2));
    if (k.Photometric == PhotometricPalette) {
        std::vector<uint32_t> map(3u << k.Bits);
        for (size_t i = 0; i < map.size(); i++) map[i] = static_cast<uint32_t>(i * 4099 % 65536);
        b.Tag(TagColorMap, TypeShort, map);
    }
    return b.Strips(strips).Build();
}

void AddSampleKinds(std::vector<NamedBytes>& files) {
    const KindSeed seeds[] = {
        {"grey2", 1, 2, 1, 1, 1, ByteOrder::Little, false},
        {"grey4-white-mm", 0, 4, 1, 1, 1, ByteOrder::Big, true},
        {"grey8-alpha-packbits", 1, 8, 2, 1, 1, ByteOrder::Little, true},
        {"grey16-predictor-mm", 1, 16, 1, 1, 2, ByteOrder::Big, false},
        {"rgb16", 2, 16, 3, 1, 1, ByteOrder::Little, false},
        {"rgba8-predictor", 2, 8, 4, 1, 2, ByteOrder::Little, true},
        {"cmyk16-alpha-mm", 5, 16, 5, 1, 1, ByteOrder::Big, true},
        {"palette2", 3, 2, 1, 1, 1, ByteOrder::Little, false},
        {"planes-rgb8", 2, 8, 3, 2, 1, ByteOrder::Little, false},
        {"planes-rgba16-predictor-mm", 2, 16, 4, 2, 2, ByteOrder::Big, true},
        {"planes-grey8-one", 1, 8, 1, 2, 1, ByteOrder::Little, true},
    };
    for (const KindSeed& k : seeds) Add(files, std::string("kind-") + k.Name, KindFile(k));
    // Old-style LZW: a strip whose codes run from the least significant bit.
    std::vector<uint8_t> grey(5 * 3);
    for (size_t i = 0; i < grey.size(); i++) grey[i] = static_cast<uint8_t>(i % 4 * 60);
    TiffBuilder old;
    old.Tag(TagImageWidth, TypeShort, {5}).Tag(TagImageLength, TypeShort, {3}).Tag(TagBitsPerSample, TypeShort, {8});
    old.Tag(TagCompression, TypeShort, {CompressionLzw});
    old.Tag(TagPhotometric, TypeShort, {PhotometricBlackIsZero}).Strips({OldLzwEncode(grey)});
    Add(files, "old-style-lzw", old.Build());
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
    Add(files, "deflate1-old-number", DeflateFile(1, ByteOrder::Big, CompressionAdobeDeflate, false));
    SimpleImage bilevel;
    bilevel.Photometric = 0;
    Add(files, "white-is-zero", SimpleTiff(bilevel, {0xF0, 0x0F}).Build());
    TiffBuilder extras = SimpleTiff(SimpleImage{}, {0x80, 0x01});
    extras.Tag(TagXResolution, TypeRational, {72, 1}).Tag(TagYResolution, TypeRational, {300, 1});
    extras.Tag(TagResolutionUnit, TypeShort, {ResolutionInch});
    extras.Tag(TagDotRange, TypeShort, {0, 255}).Tag(TagPredictor, TypeShort, {PredictorHorizontal});
    extras.Tag(TagImageDescription, TypeAscii, {'h', 'i', 0});
    Add(files, "resolution-dotrange-predictor", extras.Build());
    // Tiles: edge tiles on both sides, sizes of TIFF 6.0 and others,
    // differencing, every compression.
    struct TiledSeed {
        const char* Name;
        uint32_t Bits;
        TileShape Shape;
        ByteOrder Order;
    };
    const TiledSeed tiled[] = {
        {"tiles24-16x16", 24, {16, 16, 1, 1}, ByteOrder::Little},
        {"tiles24-lzw-predictor-mm", 24, {16, 16, 5, 2}, ByteOrder::Big},
        {"tiles8-packbits-5x3", 8, {5, 3, CompressionPackBits, 1}, ByteOrder::Little},
        {"tiles1-lzw-16x32", 1, {16, 32, 5, 1}, ByteOrder::Little},
        {"tiles4-7x7-mm", 4, {7, 7, 1, 1}, ByteOrder::Big},
        {"tiles32-packbits-predictor", 32, {16, 8, CompressionPackBits, 2}, ByteOrder::Little},
    };
    for (const TiledSeed& s : tiled) {
        TestImage image;
        image.Width = 21;
        image.Length = 18;
        image.PixelBits = s.Bits;
        image.Order = s.Order;
        Add(files, s.Name, TiledTiff(image, RandomRows(image), s.Shape).Build());
    }
    for (uint32_t bits : {1u, 8u, 24u, 32u}) {
        TestImage image;
        image.Width = 11;
        image.Length = 7;
        image.PixelBits = bits;
        image.RowsPerStrip = 2;
        image.Order = bits == 8 ? ByteOrder::Big : ByteOrder::Little;
        image.Layout = TiffLayout::Big;
        Add(files, "bigtiff-raw" + std::to_string(bits), UncompressedTiff(image, RandomRows(image)).Build());
    }
    Add(files, "bigtiff-packbits8-mm", PackBitsFile(8, ByteOrder::Big, TiffLayout::Big));
    Add(files, "bigtiff-lzw24", BigLzwFile(24, ByteOrder::Little));
    Add(files, "bigtiff-lzw32-mm", BigLzwFile(32, ByteOrder::Big));
    AddTolerated(files);
    AddSampleKinds(files);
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

std::vector<NamedBytes> SeedOldLzwStrips() {
    std::vector<NamedBytes> strips;
    std::vector<uint8_t> runs(6000), noise(6000);
    for (size_t i = 0; i < runs.size(); i++) runs[i] = static_cast<uint8_t>(i / 700);
    for (size_t i = 0; i < noise.size(); i++) noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    Add(strips, "runs", OldLzwEncode(runs));
    Add(strips, "noise-clears", OldLzwEncode(noise));
    Add(strips, "tiny", OldLzwEncode({1, 2, 3}));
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

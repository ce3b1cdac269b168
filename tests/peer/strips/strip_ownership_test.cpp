// Hand-made files at the edges of strip decoding, in both byte orders: each
// must end with its status and, as far as it reads, give the pixels of
// libtiff's own per-strip decode (TIFFReadEncodedStrip cut to each strip's
// rows). Over-long and short strips of each compression, LZW strips without
// End-of-Information, codes from a stale table, a stream that uses entry
// 4,095, FillOrder 2 for each compression, bilevel files without sample
// fields, and byte counts past the end of the file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compressed_tiff.h"
#include "fill_order_bytes.h"
#include "lzw_stream_builder.h"
#include "packbits_encoder.h"
#include "raster_bitmap.h"
#include "read_call.h"
#include "peer_bitmap.h"
#include "temp_dir.h"
#include "tiff_builder.h"
#include "vortiff.h"

namespace {

struct OwnRead {
    uint32_t Status = 0xFFFFFFFF;
    uint32_t Height = 0;
    std::vector<uint8_t> ColorTable;
    std::vector<uint8_t> Bits;
};

// A query, then the whole image into exact buffers, kept whatever the status.
OwnRead ReadWhole(const std::string& path) {
    OwnRead r;
    ReadOutcome query = QueryTiff(path);
    r.Status = query.Status;
    if (r.Status != 0) return r;
    r.Height = static_cast<uint32_t>(query.Height());
    ReadOutcome read =
        BufferedRead(path, ModeTopDown, 1, query.BufferSize, peerread::ColorTableEntries(query.BitCount()));
    r.Status = read.Status;
    r.ColorTable = read.ColorTable();
    r.Bits = read.Bits;
    return r;
}

struct StripCase {
    std::string Name;
    std::vector<uint8_t> File;
    uint32_t Status;
    uint32_t RowsDelivered;  // top rows that must equal libtiff's; all rows when the read succeeds
    std::vector<uint8_t> PeerFile = {};  // what libtiff reads, when not File (the same strips, told truthfully)
};

// The top `rows` rows of two bottom-up bitmaps of one shape.
bool TopRowsEqual(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t height, uint32_t rows) {
    if (a.size() != b.size() || height == 0) return false;
    size_t stride = a.size() / height;
    size_t n = stride * rows;
    return std::equal(a.end() - static_cast<ptrdiff_t>(n), a.end(), b.end() - static_cast<ptrdiff_t>(n));
}

void ExpectLikeLibtiff(const StripCase& c) {
    SCOPED_TRACE(c.Name);
    std::string path = TempPath("strip-case.tif");
    WriteWholeFile(path, c.File);
    OwnRead own = ReadWhole(path);
    ASSERT_EQ(c.Status, own.Status);
    PeerBitmap peer;
    const std::vector<uint8_t>& peerFile = c.PeerFile.empty() ? c.File : c.PeerFile;
    std::string peerPath = TempPath("strip-case-peer.tif");
    WriteWholeFile(peerPath, peerFile);
    PeerVerdict verdict = ReadWithLibtiff(peerPath, peerFile, 64u << 20, &peer);
    ASSERT_NE(PeerVerdict::Skipped, verdict);
    uint32_t rows = c.Status == 0 ? own.Height : c.RowsDelivered;
    if (c.Status == 0) {
        EXPECT_EQ(PeerVerdict::Read, verdict) << "libtiff refuses what we read";
    }
    ASSERT_GE(peer.RowsRead, rows) << "libtiff decodes fewer rows";
    EXPECT_EQ(peer.ColorTable, own.ColorTable);
    EXPECT_TRUE(TopRowsEqual(own.Bits, peer.Bits, own.Height, rows)) << "pixels differ from libtiff's";
}

TestImage Image(uint32_t bits, uint32_t width, uint32_t length, uint32_t rowsPerStrip, ByteOrder order) {
    TestImage image;
    image.PixelBits = bits;
    image.Width = width;
    image.Length = length;
    image.RowsPerStrip = rowsPerStrip;
    image.Order = order;
    image.Seed = width * 31 + bits;
    return image;
}

std::vector<uint8_t> Encode(uint16_t compression, const std::vector<uint8_t>& bytes) {
    if (compression == CompressionLzw) return LzwEncode(bytes);
    if (compression == CompressionPackBits) return PackBitsEncode(bytes);
    return bytes;
}

const char* CompressionName(uint16_t compression) {
    return compression == CompressionLzw ? "lzw" : compression == CompressionPackBits ? "packbits" : "none";
}

// The strips of an image, each encoded; `change` may alter them first.
std::vector<uint8_t> File(const TestImage& image, uint16_t compression,
                          void (*change)(std::vector<std::vector<uint8_t>>& raw, uint16_t compression) = nullptr,
                          void (*after)(std::vector<std::vector<uint8_t>>& encoded) = nullptr, bool fillOrder2 = false) {
    std::vector<std::vector<uint8_t>> raw = StripsOfRows(image, RandomRows(image));
    if (change != nullptr) change(raw, compression);
    std::vector<std::vector<uint8_t>> strips;
    for (const auto& s : raw) strips.push_back(Encode(compression, s));
    if (after != nullptr) after(strips);
    if (fillOrder2) {
        for (auto& s : strips) s = BitReversed(s);
    }
    TiffBuilder b = CompressedTiff(image, compression, strips);
    if (fillOrder2) b.Tag(TagFillOrder, TypeShort, {FillOrderLowFirst});
    return b.Build();
}

using RawStrips = std::vector<std::vector<uint8_t>>;

// Uncompressed strips change the last strip: libtiff replaces the byte
// counts of uncompressed strips when the first two differ.
size_t Changed(const RawStrips& raw, uint16_t compression, size_t k) { return compression == CompressionNone ? raw.size() - 1 : k; }

void OverLong(RawStrips& raw, uint16_t compression) {
    std::vector<uint8_t>& s = raw[Changed(raw, compression, 0)];
    s.insert(s.end(), 500, 0x5A);
}

void OverLongRgb(RawStrips& raw, uint16_t compression) {
    std::vector<uint8_t>& s = raw[Changed(raw, compression, 1)];
    s.insert(s.end(), 7, 0x33);
}

// One row of 37 bytes short.
void ShortRow(RawStrips& raw, uint16_t compression) {
    std::vector<uint8_t>& s = raw[Changed(raw, compression, 1)];
    s.erase(s.end() - 37, s.end());
}

// One byte short of its last pixel.
void ShortPixel(RawStrips& raw, uint16_t) { raw.back().pop_back(); }

std::vector<StripCase> CompressionCases(uint16_t compression, ByteOrder order) {
    std::string base = std::string(CompressionName(compression)) + (order == ByteOrder::Big ? " MM " : " II ");
    TestImage image = Image(8, 37, 9, 4, order);
    TestImage rgb = Image(24, 13, 7, 3, order);
    TestImage bilevel = Image(1, 21, 11, 5, order);
    std::vector<StripCase> cases = {
        {base + "whole strips", File(image, compression), 0, 0},
        // A strip decodes to more than its rows: the rest is not the next strip's.
        {base + "over-long strip", File(image, compression, OverLong), 0, 0},
        {base + "over-long RGB strip", File(rgb, compression, OverLongRgb), 0, 0},
        // Strip 1 holds three of its four rows, or the last strip none of its one.
        {base + "short strip", File(image, compression, ShortRow), StatusDataExhausted,
         compression == CompressionNone ? 8u : 4u},
        {base + "short RGB strip", File(rgb, compression, ShortPixel), StatusDataExhausted, 6},
        {base + "FillOrder 2", File(image, compression, nullptr, nullptr, true), 0, 0},
        {base + "FillOrder 2 bilevel", File(bilevel, compression, nullptr, nullptr, true), 0, 0},
        {base + "FillOrder 2 RGB", File(rgb, compression, nullptr, nullptr, true), 0, 0},
    };
    return cases;
}

TEST(StripOwnership, EachCompressionDecodesStripByStripAsLibtiffDoes) {
    for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        for (uint16_t compression : {CompressionNone, CompressionPackBits, CompressionLzw}) {
            for (const StripCase& c : CompressionCases(compression, order)) ExpectLikeLibtiff(c);
        }
    }
}

// LZW strips of hand-made codes: four rows of 4 bytes, one row a strip.
std::vector<uint8_t> LzwRows(const std::vector<std::vector<uint8_t>>& strips, ByteOrder order) {
    TestImage image = Image(8, 4, static_cast<uint32_t>(strips.size()), 1, order);
    return CompressedTiff(image, CompressionLzw, strips).Build();
}

std::vector<uint8_t> Codes(std::initializer_list<uint32_t> codes) { return LzwStreamBuilder().Codes(codes).Bytes(); }

// Clear, codes to the table's last entry (12-bit codes throughout), a Clear
// in 12 bits, and on to End: 4,100 bytes in one strip.
std::vector<uint8_t> WholeTableStream(bool clearAtTheTop) {
    LzwStreamBuilder s;
    s.Code(LzwClearCode);
    uint32_t bytes = 0;
    for (uint32_t i = 0; s.NextCode() < 4096 || i == 0; i++, bytes++) s.Code(i % 199);
    if (clearAtTheTop) s.Code(LzwClearCode);
    for (; bytes < 4100; bytes++) s.Code(bytes % 5);
    return s.Code(LzwEndCode).Bytes();
}

TEST(StripOwnership, LzwCodeStreamsAtTheirEdgesAsLibtiffReadsThem) {
    for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        TestImage wide = Image(8, 1025, 4, 0, order);
        std::vector<StripCase> cases = {
            {"strips without End-of-Information",
             LzwRows({Codes({LzwClearCode, 'a', 'b', 258, 'x'}), Codes({LzwClearCode, 'c', 'd', 'e', 'f', 'y', 'z'}),
                      Codes({LzwClearCode, 'g', 258, 'h'}), Codes({LzwClearCode, 1, 2, 3, 4})},
                     order),
             0, 0},
            {"End-of-Information inside a row", LzwRows({Codes({LzwClearCode, 'a', 'b', 'c', 'd', LzwEndCode}),
                                                         Codes({LzwClearCode, 'e', 'f', LzwEndCode, 'g', 'h'})},
                                                        order),
             StatusDataExhausted, 1},
            {"code above NextCode", LzwRows({Codes({LzwClearCode, 'a', 'b', 'c', 'd'}), Codes({LzwClearCode, 'e', 300, 'f'})}, order),
             StatusBadCodeStream, 1},
            {"table code first after Clear", LzwRows({Codes({LzwClearCode, 258, 'b', 'c', 'd'})}, order),
             StatusBadCodeStream, 0},
            {"stream using entry 4,095 before its Clear",
             CompressedTiff(wide, CompressionLzw, {WholeTableStream(true)}).Build(), 0, 0},
            // libtiff reads on past a full table; this library stops there.
            {"codes after a full table", CompressedTiff(wide, CompressionLzw, {WholeTableStream(false)}).Build(),
             StatusBadCodeStream, 3},
        };
        for (const StripCase& c : cases) ExpectLikeLibtiff(c);
    }
}

// A file whose codes reach entries of the table an earlier file built: each
// read of it is refused alike, before and after that file.
TEST(StripOwnership, StaleTableCodesAreRefusedWhateverWasReadBefore) {
    TestImage image = Image(8, 64, 40, 0, ByteOrder::Little);
    std::string full = TempPath("stale-full.tif");
    WriteWholeFile(full, File(image, CompressionLzw));
    std::string stale = TempPath("stale-code.tif");
    WriteWholeFile(stale, LzwRows({Codes({LzwClearCode, 'a', 'b', 300, 'd', LzwEndCode})}, ByteOrder::Big));
    EXPECT_EQ(StatusBadCodeStream, ReadWhole(stale).Status);
    EXPECT_EQ(0u, ReadWhole(full).Status);
    OwnRead after = ReadWhole(stale);
    EXPECT_EQ(StatusBadCodeStream, after.Status);
}

// Pillow's bilevel layout: PhotometricInterpretation only, no sample fields.
std::vector<uint8_t> BilevelWithoutSampleFields(ByteOrder order, uint16_t photometric) {
    TiffBuilder b(order);
    std::vector<uint8_t> strip(3 * 6);
    for (size_t i = 0; i < strip.size(); i++) strip[i] = static_cast<uint8_t>(i * 53 + 7);
    b.Tag(TagImageWidth, TypeShort, {19}).Tag(TagImageLength, TypeShort, {6}).Tag(TagPhotometric, TypeShort, {photometric}).Strips({strip});
    return b.Build();
}

// The last strip's count reaches past the end of the file (or, truthful, is
// its size); its rows lie within the file.
std::vector<uint8_t> CountPastTheEnd(ByteOrder order, uint16_t compression, uint32_t strips, bool truthful) {
    TestImage image = Image(8, 30, 6, 6 / strips, order);
    std::vector<std::vector<uint8_t>> raw = StripsOfRows(image, RandomRows(image));
    TiffBuilder b(order);
    std::vector<uint32_t> offsets, counts;
    for (const auto& r : raw) {
        std::vector<uint8_t> strip = Encode(compression, r);
        offsets.push_back(b.AddData(strip));
        counts.push_back(static_cast<uint32_t>(strip.size()));
    }
    if (!truthful) counts.back() += 4096;
    b.Tag(TagImageWidth, TypeShort, {image.Width}).Tag(TagImageLength, TypeShort, {image.Length});
    b.Tag(TagBitsPerSample, TypeShort, {8});
    b.Tag(TagCompression, TypeShort, {compression}).Tag(TagPhotometric, TypeShort, {PhotometricPalette});
    b.Tag(TagRowsPerStrip, TypeShort, {image.RowsPerStrip});
    std::vector<uint32_t> map(768);
    for (size_t i = 0; i < map.size(); i++) map[i] = static_cast<uint32_t>(i * 331 % 65536);
    b.Tag(TagColorMap, TypeShort, map).Tag(TagStripOffsets, TypeLong, offsets);
    b.Tag(TagStripByteCounts, TypeLong, counts);
    return b.Build();
}

// libtiff reads a single uncompressed strip whose count runs past the end
// of the file (it works the count out from the image); compressed strips,
// and one of several, it refuses, so their pixels are held against
// libtiff's decode of the same strips with their true counts.
TEST(StripOwnership, BilevelDefaultsAndCountsPastTheEndReadAsLibtiffReadsThem) {
    for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        std::vector<StripCase> cases = {
            {"bilevel WhiteIsZero without sample fields", BilevelWithoutSampleFields(order, 0), 0, 0},
            {"bilevel BlackIsZero without sample fields", BilevelWithoutSampleFields(order, 1), 0, 0},
            {"one uncompressed strip, count past the end", CountPastTheEnd(order, CompressionNone, 1, false), 0, 0},
        };
        for (uint16_t compression : {CompressionNone, CompressionLzw, CompressionPackBits}) {
            for (uint32_t strips : {1u, 2u}) {
                if (compression == CompressionNone && strips == 1) continue;
                cases.push_back({std::string(CompressionName(compression)) + " " + std::to_string(strips) +
                                     " strips, count past the end",
                                 CountPastTheEnd(order, compression, strips, false), 0, 0,
                                 CountPastTheEnd(order, compression, strips, true)});
            }
        }
        for (const StripCase& c : cases) ExpectLikeLibtiff(c);
    }
}

TEST(StripOwnership, FillOrderOtherThanOneOrTwoIsRefused) {
    for (uint32_t value : {0u, 3u, 65535u}) {
        TiffBuilder b = CompressedTiff(Image(8, 4, 2, 0, ByteOrder::Big), CompressionNone, {std::vector<uint8_t>(8, 1)});
        b.Tag(TagFillOrder, TypeShort, {value});
        std::string path = TempPath("fill-order.tif");
        WriteWholeFile(path, b.Build());
        EXPECT_EQ(StatusMalformed, ReadWhole(path).Status) << value;
    }
}

}  // namespace

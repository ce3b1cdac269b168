// Hostile input that must end in a status, never in a crash, a write outside
// the buffers, a file left open or a block left allocated: every truncation
// and every single-byte change of small valid files, directory, size, strip
// and colour-map edges, corrupt code streams, long file names, a folder as
// the file, and BufferSize edges. Where a read still succeeds it must give
// the pixels of the intact file.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bitmap_expect.h"
#include "compressed_tiff.h"
#include "lzw_stream_builder.h"
#include "packbits_encoder.h"
#include "platform/faults.h"
#include "raster_bitmap.h"
#include "read_call.h"
#include "store_bitmap.h"
#include "temp_dir.h"
#include "tiff_builder.h"
#include "vortiff.h"

namespace {

struct ReadResult {
    uint32_t Query = 0xFFFFFFFF;
    uint32_t Read = 0xFFFFFFFF;
    std::vector<uint8_t> Header;
    std::vector<uint8_t> Bits;
};

// A query, then mode 1 into exact buffers of the size it reported (or 64
// bytes when the query failed, to see the read fail on its own). A changed
// size field may ask for gigabytes: past 1 MiB the read gets 1 MiB, which
// opens a band read (ended at once) or fails.
ReadResult ReadPath(const std::string& path) {
    ReadResult r;
    ReadOutcome query = QueryTiff(path);
    r.Query = query.Status;
    uint32_t entries = 256;
    int32_t size = 64;
    if (r.Query == 0) {
        entries = peerread::ColorTableEntries(query.BitCount());
        size = query.BufferSize;
    }
    if (size > (1 << 20)) size = 1 << 20;
    ReadOutcome read = BufferedRead(path, ModeTopDown, 1, size, entries);
    r.Read = read.Status;
    r.Header = read.Header;
    r.Bits = read.Bits;
    if (r.Read == StatusMoreToCome) CloseReadSide();
    EXPECT_EQ(0, OpenFileCount()) << "the input stayed open";
    EXPECT_EQ(0, LiveBlockCount()) << "a table was not released";
    return r;
}

ReadResult ReadBytes(const std::vector<uint8_t>& file) {
    std::string path = TempPath("hostile.tif");
    WriteWholeFile(path, file);
    return ReadPath(path);
}

bool IsStatus(uint32_t r) {
    for (uint32_t s : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 10u, 17u, 18u, 19u}) {
        if (r == s) return true;
    }
    return false;
}

TestImage SmallImage(uint32_t bits, uint32_t rowsPerStrip, ByteOrder order) {
    TestImage image;
    image.Width = 13;
    image.Length = 5;
    image.PixelBits = bits;
    image.RowsPerStrip = rowsPerStrip;
    image.Order = order;
    return image;
}

std::vector<uint8_t> SmallUncompressed() {
    TestImage image = SmallImage(4, 2, ByteOrder::Big);
    return UncompressedTiff(image, RandomRows(image)).Build();
}

std::vector<uint8_t> SmallLzw() {
    TestImage image = SmallImage(24, 2, ByteOrder::Little);
    std::vector<std::vector<uint8_t>> strips = StripsOfRows(image, RandomRows(image));
    for (auto& s : strips) s = LzwEncode(s);
    return CompressedTiff(image, CompressionLzw, strips).Build();
}

std::vector<uint8_t> SmallPackBits() {
    TestImage image = SmallImage(1, 3, ByteOrder::Big);
    image.Width = 40;
    std::vector<std::vector<uint8_t>> strips = StripsOfRows(image, RandomRows(image));
    for (auto& s : strips) s = PackBitsEncode(s);
    return CompressedTiff(image, CompressionPackBits, strips).Build();
}

struct SmallFile {
    const char* Name;
    std::vector<uint8_t> (*Make)();
};

const SmallFile kSmallFiles[] = {
    {"uncompressed", SmallUncompressed},
    {"lzw", SmallLzw},
    {"packbits", SmallPackBits},
};

// A broken file may still read, but only to the intact file's pixels.
void ExpectStatusOrIntactPixels(const ReadResult& intact, const ReadResult& r, const std::string& what) {
    if (r.Read == 0) {
        EXPECT_TRUE(r.Bits == intact.Bits && r.Header == intact.Header) << what << ": read other pixels";
    } else {
        EXPECT_TRUE(IsStatus(r.Read)) << what << ": result " << r.Read;
    }
}

TEST(HostileFiles, EveryTruncationEndsInAStatusOrTheIntactImage) {
    for (const SmallFile& f : kSmallFiles) {
        std::vector<uint8_t> file = f.Make();
        ReadResult intact = ReadBytes(file);
        ASSERT_EQ(0u, intact.Read) << f.Name;
        for (size_t n = 0; n < file.size(); n++) {
            ReadResult r = ReadBytes(std::vector<uint8_t>(file.begin(), file.begin() + static_cast<ptrdiff_t>(n)));
            if (n < 8) {
                EXPECT_EQ(StatusShortTransfer, r.Query) << f.Name << " cut to " << n;
            }
            ExpectStatusOrIntactPixels(intact, r, std::string(f.Name) + " cut to " + std::to_string(n));
        }
    }
}

TEST(HostileFiles, EverySingleByteChangeEndsInAStatusOrPixels) {
    for (const SmallFile& f : kSmallFiles) {
        std::vector<uint8_t> file = f.Make();
        for (size_t i = 0; i < file.size(); i++) {
            for (uint8_t v : {static_cast<uint8_t>(~file[i]), uint8_t{0}, uint8_t{0xFF}}) {
                std::vector<uint8_t> changed = file;
                changed[i] = v;
                ReadResult r = ReadBytes(changed);
                // A changed pixel byte reads as other pixels: only the status is
                // checked. A changed width may need rows longer than the buffer.
                bool bufferVerdict = r.Read == StatusMoreToCome || r.Read == StatusBufferTooSmall;
                EXPECT_TRUE(r.Read == 0 || bufferVerdict || IsStatus(r.Read))
                    << f.Name << " byte " << i << " = " << int(v) << ": result " << r.Read;
            }
        }
    }
}

// A one-strip 1-bit image of the given size whose strip holds `bytes` bytes.
TiffBuilder Bilevel(uint32_t width, uint32_t length, uint32_t bytes) {
    TiffBuilder b;
    b.Tag(TagImageWidth, TypeLong, {width}).Tag(TagImageLength, TypeLong, {length});
    b.Tag(TagPhotometric, TypeShort, {PhotometricBlackIsZero}).Tag(TagSamplesPerPixel, TypeShort, {1});
    return b.Strips({std::vector<uint8_t>(bytes, 0x5A)});
}

struct FileCase {
    const char* Name;
    std::vector<uint8_t> File;
    std::vector<uint32_t> Allowed;  // results of the mode-1 read
};

void RunFileCases(const std::vector<FileCase>& cases) {
    for (const FileCase& c : cases) {
        ReadResult r = ReadBytes(c.File);
        bool allowed = false;
        for (uint32_t a : c.Allowed) allowed = allowed || r.Read == a;
        EXPECT_TRUE(allowed) << c.Name << ": result " << r.Read;
    }
}

std::vector<uint8_t> WithIfdOffset(uint32_t offset) { return Bilevel(8, 1, 1).IfdOffset(offset).Build(); }

std::vector<uint8_t> WithEntryCount(uint16_t count) {
    std::vector<uint8_t> file = Bilevel(8, 1, 1).Build();
    uint32_t ifd = FileLong(file, 4);
    file[ifd] = static_cast<uint8_t>(count);
    file[ifd + 1] = static_cast<uint8_t>(count >> 8);
    return file;
}

std::vector<uint8_t> WithRawTag(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    return Bilevel(8, 1, 1).RawTag(tag, type, count, value).Build();
}

TEST(HostileFiles, DirectoryOffsetsCountsAndOverflowingSizes) {
    RunFileCases({
        {"IFD offset past the end", WithIfdOffset(1u << 20), {StatusShortTransfer}},
        {"IFD offset 0 (the header)", WithIfdOffset(0), {StatusShortTransfer, StatusMalformed, StatusFieldConflict}},
        {"IFD offset 4 (inside the header)", WithIfdOffset(4), {StatusShortTransfer, StatusMalformed, StatusFieldConflict}},
        {"IFD offset 2^32 - 1", WithIfdOffset(0xFFFFFFFF), {StatusShortTransfer}},
        {"entry count 0", WithEntryCount(0), {StatusMalformed}},
        {"entry count 65,535", WithEntryCount(65535), {StatusShortTransfer}},
        {"StripOffsets count x 4 wraps 32 bits", WithRawTag(TagStripOffsets, TypeLong, 0x40000001, 8), {StatusMalformed, StatusFieldConflict}},
        {"BitsPerSample count x 2 wraps 32 bits", WithRawTag(TagBitsPerSample, TypeShort, 0x80000001, 8), {StatusFieldConflict}},
        {"ColorMap count x 2 wraps 32 bits", WithRawTag(TagColorMap, TypeShort, 0xAAAAAAAB, 8), {StatusUnsupported}},
        {"BitsPerSample count 2^32 - 1 of LONG", WithRawTag(TagBitsPerSample, TypeLong, 0xFFFFFFFF, 8), {StatusFieldConflict}},
    });
}

TEST(HostileFiles, WidthsAndLengthsAtTheirEdges) {
    RunFileCases({
        {"1 x 1", Bilevel(1, 1, 1).Build(), {0}},
        {"65,536 x 1", Bilevel(65536, 1, 8192).Build(), {0}},
        {"1 x 65,536", Bilevel(1, 65536, 65536).Build(), {0}},
        {"65,536 x 1, strip short", Bilevel(65536, 1, 100).Build(), {StatusDataExhausted}},
        {"width 2^32 - 1", Bilevel(0xFFFFFFFF, 1, 8).Build(), {StatusUnsupported}},
        // Too tall for a header, so the query is refused; a band read then runs
        // into the end of the strip.
        {"length 2^32 - 1", Bilevel(1, 0xFFFFFFFF, 8).Build(), {StatusDataExhausted}},
        {"both 2^32 - 1", Bilevel(0xFFFFFFFF, 0xFFFFFFFF, 8).Build(), {StatusUnsupported}},
    });
}

// n strips of one byte (one 8-pixel 1-bit row) each.
std::vector<uint8_t> ManyStrips(uint32_t n, std::vector<uint8_t>* rows) {
    TiffBuilder b;
    std::vector<uint32_t> offsets, counts;
    rows->clear();
    for (uint32_t i = 0; i < n; i++) rows->push_back(static_cast<uint8_t>(i * 131 + (i >> 8)));
    uint32_t at = b.AddData(*rows);
    for (uint32_t i = 0; i < n; i++) {
        offsets.push_back(at + i);
        counts.push_back(1);
    }
    b.Tag(TagImageWidth, TypeShort, {8}).Tag(TagImageLength, TypeLong, {n});
    b.Tag(TagPhotometric, TypeShort, {PhotometricBlackIsZero}).Tag(TagSamplesPerPixel, TypeShort, {1});
    b.Tag(TagRowsPerStrip, TypeShort, {1});
    return b.Tag(TagStripOffsets, TypeLong, offsets).Tag(TagStripByteCounts, TypeLong, counts).Build();
}

TEST(HostileFiles, StripCountsOffsetsAndByteCountsAtTheirEdges) {
    // Any count whose tables the file holds is read: past 16 bits too.
    for (uint32_t n : {16383u, 16384u, 17000u, 65535u, 65536u, 70000u}) {
        std::vector<uint8_t> rows;
        ReadResult many = ReadBytes(ManyStrips(n, &rows));
        ASSERT_EQ(0u, many.Read) << n << " strips";
        for (uint32_t y = 0; y < rows.size(); y++) {
            // Bottom-up rows of 4 bytes; each file row is one byte of 8 pixels.
            ASSERT_EQ(rows[y], many.Bits[(rows.size() - 1 - y) * 4]) << "row " << y << " of " << n;
        }
    }

    TiffBuilder pastEnd;
    pastEnd.Tag(TagImageWidth, TypeShort, {8}).Tag(TagImageLength, TypeShort, {2});
    pastEnd.Tag(TagPhotometric, TypeShort, {PhotometricBlackIsZero}).Tag(TagSamplesPerPixel, TypeShort, {1});
    pastEnd.Tag(TagStripOffsets, TypeLong, {1u << 20}).Tag(TagStripByteCounts, TypeLong, {2});
    TiffBuilder zero;
    zero.Tag(TagImageWidth, TypeShort, {8}).Tag(TagImageLength, TypeShort, {2});
    zero.Tag(TagPhotometric, TypeShort, {PhotometricBlackIsZero}).Tag(TagSamplesPerPixel, TypeShort, {1});
    zero.Tag(TagStripOffsets, TypeLong, {8}).Tag(TagStripByteCounts, TypeLong, {0});
    TiffBuilder huge;
    uint32_t at = huge.AddData({0x12, 0x34});
    huge.Tag(TagImageWidth, TypeShort, {8}).Tag(TagImageLength, TypeShort, {2});
    huge.Tag(TagPhotometric, TypeShort, {PhotometricBlackIsZero}).Tag(TagSamplesPerPixel, TypeShort, {1});
    huge.Tag(TagStripOffsets, TypeLong, {at}).Tag(TagStripByteCounts, TypeLong, {0xFFFFFFFF});
    RunFileCases({
        {"strip offset past the end", pastEnd.Build(), {StatusShortTransfer}},
        {"strip byte count 0", zero.Build(), {StatusDataExhausted}},
        // The rows lie within the file: the count past its end does not matter.
        {"strip byte count 2^32 - 1, rows complete", huge.Build(), {0}},
    });
}

std::vector<uint8_t> PaletteWithMap(uint32_t bits, uint32_t mapValues) {
    TiffBuilder b;
    b.Tag(TagImageWidth, TypeShort, {8}).Tag(TagImageLength, TypeShort, {1}).Tag(TagBitsPerSample, TypeShort, {bits});
    b.Tag(TagPhotometric, TypeShort, {PhotometricPalette});
    b.Strips({std::vector<uint8_t>(8, 0x31)});
    std::vector<uint32_t> map(mapValues);
    for (uint32_t i = 0; i < mapValues; i++) map[i] = i * 85;
    return mapValues == 0 ? b.RawTag(TagColorMap, TypeShort, 0, 0).Build() : b.Tag(TagColorMap, TypeShort, map).Build();
}

TEST(HostileFiles, ColourMapsOfEveryEdgeSize) {
    RunFileCases({
        {"map of 0 values", PaletteWithMap(8, 0), {StatusFieldConflict}},
        {"map of 6 values, 1 bit", PaletteWithMap(1, 6), {0}},
        {"map of 6 values, 8 bits", PaletteWithMap(8, 6), {StatusMalformed}},
        {"map of 767 values", PaletteWithMap(8, 767), {StatusFieldConflict}},
        {"map of 768 values", PaletteWithMap(8, 768), {0}},
        {"map of 771 values", PaletteWithMap(8, 771), {StatusUnsupported}},
    });
}

// A directory that fills its 65,535 entries with ColorMap entries, all but
// the last sharing one value block: only the last map counts, and the
// directory costs fewer reads than it has entries (fetching every entry's
// 768 values was 50 million of them).
TEST(HostileFiles, RepeatedColourMapsCostNoMoreThanTheirDirectory) {
    for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        TiffBuilder b(order);
        std::vector<uint8_t> shared, last;
        for (uint32_t i = 0; i < 768; i++) {
            b.Put16(shared, 0x1100);
            b.Put16(last, (i % 256) << 8);
        }
        uint32_t sharedAt = b.AddData(shared);
        uint32_t lastAt = b.AddData(last);
        b.Tag(TagImageWidth, TypeShort, {4}).Tag(TagImageLength, TypeShort, {1}).Tag(TagBitsPerSample, TypeShort, {8});
        b.Tag(TagPhotometric, TypeShort, {PhotometricPalette});
        b.Tag(TagSamplesPerPixel, TypeShort, {1}).Tag(TagStripOffsets, TypeLong, {b.AddData({0, 1, 2, 255})});
        b.Tag(TagStripByteCounts, TypeShort, {4});
        const uint32_t maps = 65535 - 7;
        for (uint32_t i = 0; i + 1 < maps; i++) b.RawTag(TagColorMap, TypeShort, 768, sharedAt);
        b.RawTag(TagColorMap, TypeShort, 768, lastAt);
        std::string path = TempPath("repeated-maps.tif");
        WriteWholeFile(path, b.Build());
        ClearFaults();
        ReadResult r = ReadPath(path);
        uint32_t reads = FaultCalls(FaultRead);
        ASSERT_EQ(0u, r.Read);
        EXPECT_LT(reads, maps) << "reads of two queries and a read";
        // Entry i of the colour table is grey level i % 256 of the last map.
        for (uint32_t i : {0u, 1u, 2u, 255u}) {
            EXPECT_EQ(i, r.Header[40 + 4 * i]) << "blue of entry " << i;
            EXPECT_EQ(i, r.Header[40 + 4 * i + 2]) << "red of entry " << i;
        }
    }
}

// An 8-bit image of 13 x 5 pixels (or 100 x 50, more than a table's worth
// of single-byte codes) in one strip.
std::vector<uint8_t> WithStrip(uint16_t compression, const std::vector<uint8_t>& strip, bool large = false) {
    TestImage image = SmallImage(8, 0, ByteOrder::Little);
    if (large) {
        image.Width = 100;
        image.Length = 50;
    }
    return CompressedTiff(image, compression, {strip}).Build();
}

TEST(HostileFiles, CorruptCodeStreamsEndInTheirStatus) {
    std::mt19937 rng(9);
    std::vector<uint8_t> random(600);
    for (auto& b : random) b = static_cast<uint8_t>(rng());
    LzwStreamBuilder clears;
    clears.Repeat(LzwClearCode, 500);
    // Fill the whole table (entry 4,095, 12-bit codes), then go on without a Clear.
    LzwStreamBuilder full;
    full.Code(LzwClearCode).Repeat('a', 3838);
    while (full.NextCode() < 4096) full.Code('a');
    full.Code('a').Code('a');
    // 259 before it exists would make entry 258 ("xx") and then a cycle
    // through 259; it has no string yet and is refused at once.
    LzwStreamBuilder cyclic;
    cyclic.Code(LzwClearCode).Code('x').Code(259).Code(258).Code(259);
    std::vector<uint8_t> noOps(400, 0x80);
    RunFileCases({
        {"LZW random bytes", WithStrip(CompressionLzw, random), {0, StatusDataExhausted, StatusBadCodeStream}},
        {"LZW all Clear codes", WithStrip(CompressionLzw, clears.Bytes()), {StatusDataExhausted}},
        {"LZW code after a full table", WithStrip(CompressionLzw, full.Bytes(), true), {StatusBadCodeStream}},
        {"LZW prefix chain in a cycle", WithStrip(CompressionLzw, cyclic.Bytes()), {StatusBadCodeStream}},
        {"PackBits no-op headers only", WithStrip(CompressionPackBits, noOps), {StatusDataExhausted}},
        {"PackBits literal run past the end", WithStrip(CompressionPackBits, {127, 1, 2, 3}), {StatusDataExhausted}},
        {"PackBits replicate run without its byte", WithStrip(CompressionPackBits, {0x81}), {StatusDataExhausted}},
    });
}

// A path of exactly `length` characters under the test folder.
std::string PathOfLength(size_t length) {
    std::string base = TempPath("n");
    base.pop_back();
    std::string folder = base + std::string(100, 'd');
    std::filesystem::create_directories(folder);
    std::string path = folder + "/";
    path += std::string(length - path.size(), 'f');
    return path;
}

// A name is never cut: its first 259 characters name another file, which
// neither a read nor a store may touch.
TEST(HostileFiles, LongFileNamesAreRefusedWhole) {
    std::string path = PathOfLength(259);
    ASSERT_EQ(259u, path.size());
    std::vector<uint8_t> file = SmallUncompressed();
    WriteWholeFile(path, file);
    ASSERT_EQ(0u, ReadPath(path).Read);
    StoreBitmap bitmap = MakeStoreBitmap(8, 5, 3, 1);
    for (size_t length : {260u, 267u, 4000u}) {
        std::string longer = path + std::string(length - path.size(), 'x');
        EXPECT_EQ(StatusOpenFailed, ReadPath(longer).Query) << length << " characters";
        EXPECT_EQ(StatusOpenFailed,
                  StoreTIFF(longer.c_str(), 0, TIFFExtraInfo{}, bitmap.Header.data(), bitmap.Bits.data(), nullptr))
            << length << " characters";
        EXPECT_TRUE(ReadWholeFile(path) == file) << length << " characters: the shorter name's file changed";
        size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
            (void)entry;
            entries++;
        }
        EXPECT_EQ(1u, entries) << length << " characters: the store left a file";
    }
    std::remove(path.c_str());
    EXPECT_EQ(0, OpenFileCount());
}

TEST(HostileFiles, FolderAsFileNameIsRefusedAndLeftAlone) {
    std::string folder = TempPath("a-folder");
    std::filesystem::create_directories(folder);
    ReadResult r = ReadPath(folder);
    EXPECT_TRUE(r.Query == StatusOpenFailed || r.Query == StatusShortTransfer) << r.Query;
    StoreBitmap bitmap = MakeStoreBitmap(8, 5, 3, 1);
    EXPECT_EQ(StatusOpenFailed, StoreTIFF(folder.c_str(), 0, TIFFExtraInfo{}, bitmap.Header.data(), bitmap.Bits.data(), nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << "a failed store removed the folder";
    EXPECT_EQ(0, OpenFileCount());
    EXPECT_EQ(0, LiveBlockCount());
}

TEST(HostileFiles, BufferSizesAtTheirEdges) {
    std::string path = TempPath("buffer-edges.tif");
    WriteWholeFile(path, SmallUncompressed());
    ReadResult whole = ReadPath(path);
    ASSERT_EQ(0u, whole.Read);
    const int32_t need = static_cast<int32_t>(whole.Bits.size());
    const int32_t row = need / 5;
    struct Case {
        const char* Name;
        int32_t Size;
        int32_t Reduction;
        uint32_t Want;
    } cases[] = {
        {"negative", -1, 1, StatusBufferTooSmall},
        {"most negative", INT32_MIN, 1, StatusBufferTooSmall},
        {"zero", 0, 1, StatusBufferTooSmall},
        {"one byte below a row", row - 1, 1, StatusBufferTooSmall},
        {"one row", row, 1, StatusMoreToCome},
        {"one byte short", need - 1, 1, StatusMoreToCome},
        {"one byte short, reduced", need - 1, 2, 0},  // the reduced image is smaller
        {"exact", need, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Want, BufferedRead(path, ModeTopDown, c.Reduction, c.Size, 16).Status) << c.Name;
        CloseReadSide();
        EXPECT_EQ(0, OpenFileCount()) << c.Name;
        EXPECT_EQ(0, LiveBlockCount()) << c.Name;
    }
}

}  // namespace

// Every file operation and allocation of a read fails in turn, as a short
// transfer and as a refusal: each mode, band reads both ways, a window and a
// reduced read, over files whose tables lie in the entries and elsewhere,
// uncompressed, PackBits and LZW. The failing call must report the fault's
// status (10 open, 3 memory, 2 anything else), close the input and release
// every table, and the next read must give exactly what a clean read gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap_expect.h"
#include "bitmap_stride.h"
#include "platform/faults.h"
#include "read_call.h"
#include "store_bitmap.h"
#include "temp_dir.h"
#include "tiff_builder.h"
#include "vortiff.h"

namespace {

// A bilevel (WhiteIsZero) file, PackBits-coded one literal run a row, so
// that validation allocates the colour map.
std::vector<uint8_t> BilevelPackBits() {
    const uint32_t width = 20, length = 9;
    std::vector<uint8_t> strip;
    for (uint32_t y = 0; y < length; y++) {
        strip.push_back(2);  // three literal bytes follow
        for (uint32_t i = 0; i < 3; i++) strip.push_back(static_cast<uint8_t>(y * 37 + i * 101));
    }
    TiffBuilder b(ByteOrder::Big);
    b.Tag(TagImageWidth, TypeShort, {width}).Tag(TagImageLength, TypeShort, {length});
    b.Tag(TagCompression, TypeShort, {CompressionPackBits}).Tag(TagPhotometric, TypeShort, {PhotometricWhiteIsZero});
    b.Tag(TagSamplesPerPixel, TypeShort, {1}).Strips({strip});
    return b.Build();
}

// One uncompressed strip and no byte counts: validation allocates the table.
// Colour maps here are 4-bit ones: every value is one read, and 48 of them
// sweep the same path as 768 would.
std::vector<uint8_t> PaletteWithoutByteCounts() {
    TiffBuilder b;
    std::vector<uint8_t> pixels(3 * 5);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = static_cast<uint8_t>(i * 37);
    uint32_t at = b.AddData(pixels);
    std::vector<uint32_t> map(48);
    for (size_t i = 0; i < map.size(); i++) map[i] = static_cast<uint32_t>(i * 1337 % 65536);
    b.Tag(TagImageWidth, TypeLong, {6}).Tag(TagImageLength, TypeLong, {5}).Tag(TagBitsPerSample, TypeShort, {4});
    b.Tag(TagPhotometric, TypeShort, {PhotometricPalette});
    b.Tag(TagColorMap, TypeShort, map).Tag(TagStripOffsets, TypeLong, {at});
    return b.Build();
}

std::vector<uint8_t> StoredLzwRgb() {
    StoreBitmap bitmap = MakeStoreBitmap(24, 300, 20, 5);
    std::string path = TempPath("sweep-lzw-source.tif");
    EXPECT_EQ(0u, StoreTIFF(path.c_str(), 1, TIFFExtraInfo{}, bitmap.Header.data(), bitmap.Bits.data(), nullptr));
    return ReadWholeFile(path);
}

// Random rows, uncompressed in strips (palette up to 8 bits, RGB at 24).
std::vector<uint8_t> UncompressedStrips(uint32_t width, uint32_t length, uint32_t bits, uint32_t rowsPerStrip,
                                        ByteOrder order = ByteOrder::Little) {
    TestImage image{width, length, bits, rowsPerStrip, 1, order};
    return UncompressedTiff(image, RandomRows(image)).Build();
}

std::vector<uint8_t> PaletteStripsBigEndian() { return UncompressedStrips(11, 7, 4, 3, ByteOrder::Big); }

// Uncompressed RGB in strips of three rows: the pixels come three bytes at a
// time straight out of the strip buffer.
std::vector<uint8_t> RgbStrips() { return UncompressedStrips(9, 7, 24, 3); }

// Files past the read-ahead block, whose rows go from the file straight into
// the bitmap: rows long enough for one scattered read, and short rows without
// padding read as one piece and put in order.
std::vector<uint8_t> PaletteRowsScattered() { return UncompressedStrips(2100, 20, 8, 6); }

std::vector<uint8_t> PaletteRowsInOnePiece() { return UncompressedStrips(4096, 80, 1, 16); }

struct SweepFile {
    const char* Name;
    std::vector<uint8_t> (*Make)();
};

const SweepFile kFiles[] = {
    {"palette_strips_big_endian", PaletteStripsBigEndian},
    {"rgb_lzw_three_strips", StoredLzwRgb},
    {"bilevel_packbits", BilevelPackBits},
    {"palette_without_byte_counts", PaletteWithoutByteCounts},
    {"rgb_uncompressed_strips", RgbStrips},
    {"palette_rows_scattered", PaletteRowsScattered},
    {"palette_rows_in_one_piece", PaletteRowsInOnePiece},
};

enum Sequence { Query, TopDown, BottomUp, Window, Reduced, TopDownBands, BottomUpBands };
const char* const kSequenceNames[] = {"query", "top_down", "bottom_up", "window", "reduced",
                                      "top_down_bands", "bottom_up_bands"};

struct Shape {
    int32_t Width = 0, Height = 0, Stride = 0, Entries = 0;
};

// What a sequence of calls gave: every result, then every byte written.
struct Outcome {
    std::vector<uint32_t> Results;
    std::vector<uint8_t> Bytes;
};

class ReadSequence {
public:
    ReadSequence(const std::string& path, const Shape& shape) : path_(path), shape_(shape) {}

    Outcome Run(Sequence s) {
        out_ = Outcome{};
        switch (s) {
            case Query: Call(ModeQuery, 1, 0); break;
            case TopDown: Call(ModeTopDown, 1, shape_.Stride * shape_.Height); break;
            case BottomUp: Call(ModeBottomUp, 1, shape_.Stride * shape_.Height); break;
            case Window: {
                const uint32_t window[4] = {1, 2, 4, 100};  // rows clipped to the image
                Record(WindowRead(path_, window, shape_.Stride * shape_.Height, shape_.Entries));
                break;
            }
            case Reduced: Call(ModeTopDown, 2, shape_.Stride * shape_.Height); break;
            case TopDownBands: Bands(ModeTopDown); break;
            case BottomUpBands: Bands(ModeBottomUp); break;
        }
        return out_;
    }

private:
    void Bands(uint32_t first) {
        uint32_t r = Call(first, 1, 2 * shape_.Stride);
        for (int i = 0; r == StatusMoreToCome && i <= shape_.Height; i++) r = Call(ModeNextBand, 1, 2 * shape_.Stride);
    }

    uint32_t Call(uint32_t mode, int32_t reduction, int32_t size) {
        const uint32_t entries = mode == ModeQuery ? 0 : static_cast<uint32_t>(shape_.Entries);
        return Record(BufferedRead(path_, mode, reduction, size, entries));
    }

    uint32_t Record(const ReadOutcome& o) {
        out_.Results.push_back(o.Status);
        if (o.Status == 0 || o.Status == StatusMoreToCome) {
            out_.Bytes.insert(out_.Bytes.end(), o.Header.begin(), o.Header.end());
            out_.Bytes.insert(out_.Bytes.end(), o.Bits.begin(), o.Bits.end());
        }
        return o.Status;
    }

    std::string path_;
    Shape shape_;
    Outcome out_;
};

Shape QueryShape(const std::string& path) {
    const ReadOutcome query = QueryTiff(path);
    EXPECT_EQ(0u, query.Status);
    const VortiffBitmapInfoHeader h = query.Info();
    Shape s;
    s.Width = h.biWidth;
    s.Height = h.biHeight;
    s.Stride = static_cast<int32_t>(BitmapRowStride(h.biBitCount, static_cast<uint64_t>(h.biWidth)));
    s.Entries = h.biBitCount <= 8 ? 1 << h.biBitCount : 0;
    return s;
}

uint8_t ExpectedStatus(FaultOp op) {
    if (op == FaultOpen) return StatusOpenFailed;
    return op == FaultAlloc ? StatusNoMemory : StatusShortTransfer;
}

struct SweepCase {
    size_t File;
    Sequence Steps;
};

std::vector<SweepCase> AllCases() {
    std::vector<SweepCase> cases;
    for (size_t f = 0; f < sizeof kFiles / sizeof kFiles[0]; f++) {
        for (int s = Query; s <= BottomUpBands; s++) cases.push_back({f, static_cast<Sequence>(s)});
    }
    return cases;
}

class ReadFaultSweep : public testing::TestWithParam<SweepCase> {};

TEST_P(ReadFaultSweep, EveryFailedOperationEndsTheReadCleanly) {
    const SweepCase& c = GetParam();
    std::string path = TempPath(std::string("sweep-") + kFiles[c.File].Name + ".tif");
    WriteWholeFile(path, kFiles[c.File].Make());
    ReadSequence sequence(path, QueryShape(path));
    Outcome clean = sequence.Run(c.Steps);
    for (uint32_t r : clean.Results) ASSERT_TRUE(r == 0 || r == StatusMoreToCome) << "the clean read fails: " << r;
    ASSERT_EQ(0, OpenFileCount());
    ASSERT_EQ(0, LiveBlockCount());

    const FaultOp ops[] = {FaultOpen, FaultRead, FaultSeek, FaultPosition, FaultSize, FaultClose, FaultAlloc};
    for (FaultOp op : ops) {
        for (FaultKind kind : {FaultShort, FaultRefuse}) {
            for (uint32_t n = 1;; n++) {
                SCOPED_TRACE("op " + std::to_string(op) + " kind " + std::to_string(kind) + " call " + std::to_string(n));
                ArmFault(op, n, kind);
                Outcome faulted = sequence.Run(c.Steps);
                bool fired = FaultFired();
                ClearFaults();
                if (!fired) {
                    EXPECT_EQ(clean.Results, faulted.Results);
                    break;
                }
                ASSERT_FALSE(faulted.Results.empty());
                EXPECT_EQ(ExpectedStatus(op), faulted.Results.back()) << "the call that met the fault";
                EXPECT_EQ(0, OpenFileCount()) << "the input stayed open";
                EXPECT_EQ(0, LiveBlockCount()) << "a table was not released";
                Outcome after = sequence.Run(c.Steps);
                EXPECT_EQ(clean.Results, after.Results) << "the next read went otherwise";
                EXPECT_TRUE(clean.Bytes == after.Bytes) << "the next read delivered other bytes";
                if (testing::Test::HasFailure()) return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FilesAndModes, ReadFaultSweep, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<SweepCase>& info) {
                             return std::string(kFiles[info.param.File].Name) + "_" +
                                    kSequenceNames[info.param.Steps];
                         });

}  // namespace

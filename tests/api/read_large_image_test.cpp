// Images whose bitmap passes 2 GiB, as small files whose strips share a few
// blocks: the query tells their size, band reads reach the last row both
// ways, windows read anywhere, a reduction that fits reads in one call.
// These run in the 32-bit DLL under Wine too, where they matter most.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "api_binding.h"
#include "bitmap_stride.h"
#include "read_call.h"
#include "shared_strip_tiff.h"
#include "temp_dir.h"

namespace {

constexpr int32_t Band64MiB = 64 << 20;

// The expected bitmap rows, each made once: a row depends only on its block
// and its place in the strip.
class ExpectedRows {
public:
    explicit ExpectedRows(const SharedStripImage& image) : image_(image) {}
    const std::vector<uint8_t>& Row(uint32_t y) {
        uint32_t key = ((y / image_.RowsPerStrip) % image_.Blocks) * image_.RowsPerStrip + y % image_.RowsPerStrip;
        auto it = rows_.find(key);
        if (it == rows_.end()) it = rows_.emplace(key, SharedStripBitmapRow(image_, y)).first;
        return it->second;
    }

private:
    SharedStripImage image_;
    std::map<uint32_t, std::vector<uint8_t>> rows_;
};

struct LargeFile {
    SharedStripImage Image;
    std::string Path;
};

const LargeFile& RgbFile() {
    static LargeFile f{SharedStripImage{}, ""};
    if (f.Path.empty()) f.Path = WriteSharedStripTiff(f.Image, TempPath("large-rgb.tif"));
    return f;
}

// 46,341 x 46,341 8-bit LZW: a 2.1 GB bitmap, one code stream per strip.
const LargeFile& LzwFile() {
    static LargeFile f{SharedStripImage{46341, 46341, 8, 4, 5, 5}, ""};
    if (f.Path.empty()) f.Path = WriteSharedStripTiff(f.Image, TempPath("large-lzw.tif"));
    return f;
}

int32_t HeaderField(const std::vector<uint8_t>& header, size_t at) {
    int32_t v;
    std::memcpy(&v, header.data() + at, 4);
    return v;
}

// Compares a bottom-up bitmap of `rows` rows whose top row is image row top;
// columns [left, left + width) of each expected row.
::testing::AssertionResult BitmapMatches(ExpectedRows& want, const SharedStripImage& image, const uint8_t* bits,
                                         uint32_t top, uint32_t rows, uint32_t left, uint32_t width) {
    uint64_t pixelBytes = image.PixelBits / 8;
    uint64_t stride = BitmapRowStride(image.PixelBits, width);
    for (uint32_t i = 0; i < rows; i++) {
        uint32_t y = top + rows - 1 - i;
        const uint8_t* got = bits + i * stride;
        const uint8_t* expected = want.Row(y).data() + left * pixelBytes;
        if (std::memcmp(got, expected, static_cast<size_t>(pixelBytes * width)) != 0) {
            return ::testing::AssertionFailure() << "row " << y << " differs";
        }
        for (uint64_t pad = pixelBytes * width; pad < stride; pad++) {
            if (got[pad] != 0) return ::testing::AssertionFailure() << "row " << y << " pad not zero";
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(LargeImage, QueryTellsTheSizeAndThatItNeedsBands) {
    for (const LargeFile* f : {&RgbFile(), &LzwFile()}) {
        ReadOutcome q = QueryTiff(f->Path);
        EXPECT_EQ(StatusImageTooLarge, q.Status);
        EXPECT_EQ(static_cast<int32_t>(f->Image.Width), q.Width());
        EXPECT_EQ(static_cast<int32_t>(f->Image.Length), q.Height());
        EXPECT_EQ(f->Image.PixelBits, q.BitCount());
        EXPECT_EQ(static_cast<int32_t>(f->Image.Stride()), q.BufferSize);
        EXPECT_EQ(0, q.Extra.Separated);
        EXPECT_EQ(1, q.Extra.Predictor);
    }
}

// Every band of a read into 64 MiB, top down or bottom up, to the last row.
void ReadAllBands(const LargeFile& f, uint32_t mode) {
    ExpectedRows want(f.Image);
    std::vector<uint8_t> bits(Band64MiB);
    std::vector<uint8_t> header(40 + 1024);
    TIFFExtraInfo extra{};
    std::vector<bool> seen(f.Image.Length, false);
    uint32_t status = StatusMoreToCome;
    int64_t next = mode == ModeTopDown ? 0 : f.Image.Length;
    for (uint32_t call = 0; status == StatusMoreToCome; call++) {
        int32_t size = Band64MiB;
        status = Api().Read(f.Path.c_str(), call == 0 ? mode : uint32_t{ModeNextBand}, 1, &size, &extra, header.data(),
                            bits.data(), nullptr);
        ASSERT_TRUE(status == StatusOk || status == StatusMoreToCome) << "call " << call << ": " << status;
        ASSERT_EQ(static_cast<int32_t>(f.Image.Width), HeaderField(header, 4));
        uint32_t rows = static_cast<uint32_t>(HeaderField(header, 8));
        ASSERT_LE(rows * f.Image.Stride(), static_cast<uint64_t>(Band64MiB));
        uint32_t top = mode == ModeTopDown ? static_cast<uint32_t>(next) : static_cast<uint32_t>(next - rows);
        ASSERT_TRUE(BitmapMatches(want, f.Image, bits.data(), top, rows, 0, f.Image.Width)) << "call " << call;
        for (uint32_t y = top; y < top + rows; y++) seen[y] = true;
        next = mode == ModeTopDown ? next + rows : next - rows;
    }
    EXPECT_EQ(mode == ModeTopDown ? f.Image.Length : 0, next);
    for (uint32_t y = 0; y < f.Image.Length; y++) ASSERT_TRUE(seen[y]) << "row " << y << " never delivered";
}

TEST(LargeImage, UncompressedBandsTopDownToTheLastRow) { ReadAllBands(RgbFile(), ModeTopDown); }
TEST(LargeImage, UncompressedBandsBottomUpToTheTopRow) { ReadAllBands(RgbFile(), ModeBottomUp); }
TEST(LargeImage, LzwBandsTopDownToTheLastRow) { ReadAllBands(LzwFile(), ModeTopDown); }
TEST(LargeImage, LzwBandsBottomUpToTheTopRow) { ReadAllBands(LzwFile(), ModeBottomUp); }

// A band read ended by a close request after a few bands, both ways.
TEST(LargeImage, LzwBandReadClosedPartWay) {
    const LargeFile& f = LzwFile();
    ExpectedRows want(f.Image);
    for (uint32_t mode : {ModeTopDown, ModeBottomUp}) {
        std::vector<uint8_t> bits(Band64MiB);
        std::vector<uint8_t> header(40 + 1024);
        TIFFExtraInfo extra{};
        int64_t next = mode == ModeTopDown ? 0 : f.Image.Length;
        for (uint32_t call = 0; call < 3; call++) {
            int32_t size = Band64MiB;
            uint32_t status = Api().Read(f.Path.c_str(), call == 0 ? mode : uint32_t{ModeNextBand}, 1, &size, &extra,
                                         header.data(), bits.data(), nullptr);
            ASSERT_EQ(StatusMoreToCome, status) << "call " << call;
            uint32_t rows = static_cast<uint32_t>(HeaderField(header, 8));
            uint32_t top = mode == ModeTopDown ? static_cast<uint32_t>(next) : static_cast<uint32_t>(next - rows);
            ASSERT_TRUE(BitmapMatches(want, f.Image, bits.data(), top, rows, 0, f.Image.Width)) << "call " << call;
            next = mode == ModeTopDown ? next + rows : next - rows;
        }
        EXPECT_EQ(0u, CloseReadSide());
        EXPECT_EQ(StatusWrongSequence, ReadNextBand(Band64MiB).Status);
    }
}

struct WindowCase {
    const char* Name;
    uint32_t FirstColumn, FirstRow, LastColumn, LastRow;
};

void ReadWindows(const LargeFile& f, const std::vector<WindowCase>& cases) {
    ExpectedRows want(f.Image);
    for (const WindowCase& c : cases) {
        Api().SetWindow(c.FirstColumn, c.FirstRow, c.LastColumn, c.LastRow);
        uint32_t last = c.LastColumn < f.Image.Width ? c.LastColumn : f.Image.Width - 1;
        uint32_t bottom = c.LastRow < f.Image.Length ? c.LastRow : f.Image.Length - 1;
        uint32_t width = last - c.FirstColumn + 1, rows = bottom - c.FirstRow + 1;
        uint64_t stride = BitmapRowStride(f.Image.PixelBits, width);
        ReadOutcome w = ReadTiff(f.Path, ModeWindow, 1, static_cast<int32_t>(stride * rows));
        ASSERT_EQ(StatusOk, w.Status) << c.Name;
        EXPECT_EQ(static_cast<int32_t>(width), w.Width()) << c.Name;
        EXPECT_EQ(static_cast<int32_t>(rows), w.Height()) << c.Name;
        EXPECT_TRUE(BitmapMatches(want, f.Image, w.Bits.data(), c.FirstRow, rows, c.FirstColumn, width)) << c.Name;
    }
}

std::vector<WindowCase> CornerWindows(const SharedStripImage& image) {
    uint32_t w = image.Width, h = image.Length;
    return {
        {"top left", 0, 0, 999, 999},
        {"top right", w - 1000, 0, w - 1, 999},
        {"bottom left", 0, h - 1000, 999, h - 1},
        {"bottom right, clipped", w - 1000, h - 1000, 0xFFFFFFFF, 0xFFFFFFFF},
        {"last pixel", w - 1, h - 1, w - 1, h - 1},
        {"across two strip borders", 12345, 2 * image.RowsPerStrip - 1, 13344, 4 * image.RowsPerStrip},
        {"one row in the middle, full width", 0, h / 2 + 1, w - 1, h / 2 + 1},
    };
}

TEST(LargeImage, UncompressedWindowsAnywhere) { ReadWindows(RgbFile(), CornerWindows(RgbFile().Image)); }
TEST(LargeImage, LzwWindowsAnywhere) { ReadWindows(LzwFile(), CornerWindows(LzwFile().Image)); }

// A window past column 65,535 of a wider image (the coordinates are 32 bits).
TEST(LargeImage, WindowBeyondSixteenBitColumns) {
    SharedStripImage image{70000, 4, 8, 2, 1, 1};
    LargeFile f{image, WriteSharedStripTiff(image, TempPath("wide.tif"))};
    ReadWindows(f, {{"columns 69,990 to 69,999", 69990, 1, 69999, 2}});
}

TEST(LargeImage, ReductionThatFitsReadsInOneCall) {
    const LargeFile& f = RgbFile();
    ReadOutcome q = QueryTiff(f.Path, 20);
    ASSERT_EQ(StatusOk, q.Status);
    EXPECT_EQ(2000, q.Width());
    EXPECT_EQ(1500, q.Height());
    ReadOutcome r = ReadTiff(f.Path, ModeBottomUp, 20);
    ASSERT_EQ(StatusOk, r.Status);
    ExpectedRows want(f.Image);
    uint32_t stride = 2000 * 3;
    for (uint32_t i = 0; i < 1500; i++) {
        uint32_t y = (1499 - i) * 20;
        const std::vector<uint8_t>& row = want.Row(y);
        for (uint32_t x = 0; x < 2000; x++) {
            ASSERT_EQ(0, std::memcmp(r.Bits.data() + i * stride + 3 * x, row.data() + 3 * x * 20, 3))
                << "row " << y << " column " << x * 20;
        }
    }
}

}  // namespace

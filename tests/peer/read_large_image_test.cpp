// Images whose bitmap passes 2 GiB, checked against libtiff: every row a
// band read, window or reduction delivers equals the row libtiff decodes
// (TIFFReadEncodedStrip) from the strip that holds it.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <map>
#include <utility>

#include "api_binding.h"
#include "bitmap_stride.h"
#include "shared_strip_tiff.h"
#include "temp_dir.h"

namespace {

int LibtiffComplaints = 0;

void CountComplaint(const char*, const char*, va_list) { LibtiffComplaints++; }

// libtiff's rows of each strip, decoded once per place in the file: strips
// that share their bytes decode alike.
class LibtiffRows {
public:
    explicit LibtiffRows(const std::string& path) {
        TIFFSetWarningHandler(CountComplaint);
        TIFFSetErrorHandler(CountComplaint);
        tiff_ = TIFFOpen(path.c_str(), "r");
        uint32_t rows = 0;
        if (tiff_ != nullptr) TIFFGetField(tiff_, TIFFTAG_ROWSPERSTRIP, &rows);
        rowsPerStrip_ = rows;
    }
    ~LibtiffRows() {
        if (tiff_ != nullptr) TIFFClose(tiff_);
    }
    bool Open() const { return tiff_ != nullptr; }

    // File row y as a bitmap row: blue-green-red for RGB.
    const uint8_t* Row(uint32_t y, uint32_t pixelBytes) {
        uint32_t strip = TIFFComputeStrip(tiff_, y, 0);
        uint64_t* offsets = nullptr;
        uint64_t* counts = nullptr;
        TIFFGetField(tiff_, TIFFTAG_STRIPOFFSETS, &offsets);
        TIFFGetField(tiff_, TIFFTAG_STRIPBYTECOUNTS, &counts);
        std::pair<uint64_t, uint64_t> key{offsets[strip], counts[strip]};
        auto it = strips_.find(key);
        if (it == strips_.end()) {
            std::vector<uint8_t> bytes(static_cast<size_t>(TIFFStripSize(tiff_)));
            tmsize_t got = TIFFReadEncodedStrip(tiff_, strip, bytes.data(), static_cast<tmsize_t>(bytes.size()));
            bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
            if (pixelBytes == 3) {
                for (size_t i = 0; i + 2 < bytes.size(); i += 3) std::swap(bytes[i], bytes[i + 2]);
            }
            it = strips_.emplace(key, std::move(bytes)).first;
        }
        size_t rowBytes = static_cast<size_t>(TIFFScanlineSize(tiff_));
        size_t at = (y % rowsPerStrip_) * rowBytes;
        return it->second.size() >= at + rowBytes ? it->second.data() + at : nullptr;
    }

private:
    TIFF* tiff_ = nullptr;
    uint32_t rowsPerStrip_ = 1;
    std::map<std::pair<uint64_t, uint64_t>, std::vector<uint8_t>> strips_;
};

struct Shape {
    const char* Name;
    SharedStripImage Image;
};

const Shape kShapes[] = {
    {"rgb", SharedStripImage{}},
    {"lzw", SharedStripImage{46341, 46341, 8, 4, 5, 5}},
};

std::string PathOf(const Shape& s) {
    static std::map<std::string, std::string> written;
    std::string& path = written[s.Name];
    if (path.empty()) path = WriteSharedStripTiff(s.Image, TempPath(std::string("large-") + s.Name + ".tif"));
    return path;
}

int32_t HeaderField(const std::vector<uint8_t>& header, size_t at) {
    int32_t v;
    std::memcpy(&v, header.data() + at, 4);
    return v;
}

// A bottom-up bitmap (top row `top`, `rows` rows, columns from `left`)
// against libtiff's rows; the padding must be zero.
::testing::AssertionResult MatchesLibtiff(LibtiffRows& peer, const SharedStripImage& image, const uint8_t* bits,
                                          uint32_t top, uint32_t rows, uint32_t left, uint32_t width,
                                          uint32_t reduction = 1) {
    uint32_t px = image.PixelBits / 8;
    size_t stride = static_cast<size_t>(BitmapRowStride(image.PixelBits, width));
    for (uint32_t i = 0; i < rows; i++) {
        uint32_t y = (top / reduction + rows - 1 - i) * reduction;
        const uint8_t* want = peer.Row(y, px);
        if (want == nullptr) return ::testing::AssertionFailure() << "libtiff gave no row " << y;
        const uint8_t* got = bits + i * stride;
        if (reduction == 1 && std::memcmp(got, want + static_cast<size_t>(left) * px, width * px) == 0) continue;
        for (uint32_t x = 0; x < width; x++) {
            if (std::memcmp(got + x * px, want + (left + x * reduction) * px, px) != 0) {
                return ::testing::AssertionFailure() << "row " << y << " column " << left + x * reduction;
            }
        }
        for (size_t pad = static_cast<size_t>(px) * width; pad < stride; pad++) {
            if (got[pad] != 0) return ::testing::AssertionFailure() << "row " << y << " pad not zero";
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(LargeImagePeer, LibtiffReadsTheFixturesWithoutComplaint) {
    for (const Shape& s : kShapes) {
        LibtiffComplaints = 0;
        LibtiffRows peer(PathOf(s));
        ASSERT_TRUE(peer.Open()) << s.Name;
        for (uint32_t y : {0u, 1u, s.Image.Length / 2, s.Image.Length - 1}) {
            const uint8_t* row = peer.Row(y, 1);
            ASSERT_NE(nullptr, row) << s.Name << " row " << y;
            EXPECT_EQ(0, std::memcmp(row, SharedStripFileRow(s.Image, y).data(), s.Image.FileRowBytes()))
                << s.Name << " row " << y;
        }
        EXPECT_EQ(0, LibtiffComplaints) << s.Name;
    }
}

// Bands into 64 MiB, bottom up for one image and top down for the other.
TEST(LargeImagePeer, EveryBandEqualsLibtiffsStrips) {
    for (const Shape& s : kShapes) {
        LibtiffRows peer(PathOf(s));
        ASSERT_TRUE(peer.Open());
        uint32_t mode = s.Image.Compression == COMPRESSION_NONE ? ModeBottomUp : ModeTopDown;
        std::vector<uint8_t> bits(64 << 20), header(40 + 1024);
        TIFFExtraInfo extra{};
        int64_t next = mode == ModeTopDown ? 0 : s.Image.Length;
        uint32_t status = StatusMoreToCome;
        for (uint32_t call = 0; status == StatusMoreToCome; call++) {
            int32_t size = 64 << 20;
            status = Api().Read(PathOf(s).c_str(), call == 0 ? mode : uint32_t{ModeNextBand}, 1, &size, &extra,
                                header.data(), bits.data(), nullptr);
            ASSERT_TRUE(status == StatusOk || status == StatusMoreToCome) << s.Name << " call " << call;
            uint32_t rows = static_cast<uint32_t>(HeaderField(header, 8));
            uint32_t top = static_cast<uint32_t>(mode == ModeTopDown ? next : next - rows);
            ASSERT_TRUE(MatchesLibtiff(peer, s.Image, bits.data(), top, rows, 0, s.Image.Width)) << s.Name;
            next = mode == ModeTopDown ? next + rows : next - rows;
        }
        EXPECT_EQ(mode == ModeTopDown ? s.Image.Length : 0, next) << s.Name;
    }
}

TEST(LargeImagePeer, WindowsInEachCornerAndAcrossStripBorders) {
    for (const Shape& s : kShapes) {
        LibtiffRows peer(PathOf(s));
        ASSERT_TRUE(peer.Open());
        uint32_t w = s.Image.Width, h = s.Image.Length, rps = s.Image.RowsPerStrip;
        struct Box {
            uint32_t X0, Y0, X1, Y1;
        } boxes[] = {{0, 0, 499, 499},           {w - 500, 0, w - 1, 499},     {0, h - 500, 499, h - 1},
                     {w - 500, h - 500, w - 1, h - 1}, {w / 3, 5 * rps - 1, w / 3 + 700, 7 * rps}};
        for (const Box& b : boxes) {
            uint32_t width = b.X1 - b.X0 + 1, rows = b.Y1 - b.Y0 + 1;
            std::vector<uint8_t> bits(static_cast<size_t>(BitmapRowStride(s.Image.PixelBits, width) * rows));
            std::vector<uint8_t> header(40 + 1024);
            TIFFExtraInfo extra{};
            int32_t size = static_cast<int32_t>(bits.size());
            Api().SetWindow(b.X0, b.Y0, b.X1, b.Y1);
            ASSERT_EQ(StatusOk, Api().Read(PathOf(s).c_str(), ModeWindow, 1, &size, &extra, header.data(),
                                           bits.data(), nullptr))
                << s.Name;
            EXPECT_TRUE(MatchesLibtiff(peer, s.Image, bits.data(), b.Y0, rows, b.X0, width))
                << s.Name << " window at " << b.X0 << "," << b.Y0;
        }
    }
}

TEST(LargeImagePeer, AReductionThatFitsEqualsLibtiffsRows) {
    for (const Shape& s : kShapes) {
        LibtiffRows peer(PathOf(s));
        ASSERT_TRUE(peer.Open());
        const uint32_t r = 25;
        uint32_t width = (s.Image.Width - 1) / r + 1, rows = (s.Image.Length - 1) / r + 1;
        std::vector<uint8_t> bits(static_cast<size_t>(BitmapRowStride(s.Image.PixelBits, width) * rows));
        std::vector<uint8_t> header(40 + 1024);
        TIFFExtraInfo extra{};
        int32_t size = static_cast<int32_t>(bits.size());
        ASSERT_EQ(StatusOk, Api().Read(PathOf(s).c_str(), ModeTopDown, static_cast<int32_t>(r), &size, &extra,
                                       header.data(), bits.data(), nullptr))
            << s.Name;
        EXPECT_TRUE(MatchesLibtiff(peer, s.Image, bits.data(), 0, rows, 0, width, r)) << s.Name;
    }
}

}  // namespace

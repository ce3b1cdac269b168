// Valid TIFF files from peers that the reader does not deliver: each must be
// refused with its own status, in a query and in a whole read alike.
#include <gtest/gtest.h>
#include <tiffio.h>

#include "peer_files.h"
#include "peer_tools.h"
#include "read_call.h"
#include "temp_dir.h"

namespace {

using namespace peerread;

// Both ways of making a file use this one size, and the buffer in the test is computed from it.
const uint32_t Width = 40;
const uint32_t Height = 24;

// An uncompressed one-strip image of any depth, written by libtiff.
std::string WriteDepth(const std::string& name, uint16_t bits, uint16_t samples, uint16_t photometric) {
    std::string path = TempPath("refused-" + name + ".tif");
    TIFF* t = TIFFOpen(path.c_str(), "wl");
    if (t == nullptr) return "";
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, Width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, Height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, Height);
    // Every row has the same bytes. The picture does not matter, since the tests look only at the
    // status.
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(t)), 0x5A);
    for (uint32_t y = 0; y < Height; y++) TIFFWriteScanline(t, row.data(), y, 0);
    TIFFClose(t);
    return path;
}

// tiffcp with options on an accepted libtiff file of the given kind.
std::string Converted(const std::string& name, RasterKind kind, const std::string& options) {
    // The name depends on the kind alone, so all cases of one kind share a single base file from
    // the cache of PeerFilePath. tiffcp writes to a different path and leaves that base as it is.
    std::string from = PeerFileForTest(LibtiffFile("RefusedBase" + KindName(kind), kind, Width, Height, 1).Rows(8));
    if (from.empty()) return "";
    std::string to = TempPath("refused-" + name + ".tif");
    std::string error = RunTiffcp(options, from, to);
    if (!error.empty()) ADD_FAILURE() << error;
    return error.empty() ? to : "";
}

struct RefusedCase {
    const char* Name;
    uint32_t Status;
    // A plain function pointer, so the lambdas in the table must not capture anything. The file is
    // made when the test runs, not when the cases are registered.
    std::string (*Make)();
    bool NeedsPillow;
};

const RefusedCase Cases[] = {
    {"Greyscale12Bit", StatusUnsupported, [] { return WriteDepth("grey12", 12, 1, PHOTOMETRIC_MINISBLACK); }, false},
    {"Rgb32Bit", StatusUnsupported, [] { return WriteDepth("rgb32", 32, 3, PHOTOMETRIC_RGB); }, false},
    {"CieLab8Bit", StatusMalformed, [] { return WriteDepth("lab8", 8, 3, PHOTOMETRIC_CIELAB); }, false},
    {"CcittGroup3", StatusGroup3Fax, [] { return Converted("g3", RasterKind::WhiteIsZero, "-c g3"); }, false},
    {"CcittGroup4", StatusGroup4Fax, [] { return Converted("g4", RasterKind::WhiteIsZero, "-c g4"); }, false},
    {"JpegRgb", StatusMalformed, [] { return Converted("jpeg-rgb", RasterKind::Rgb, "-c jpeg:r -r 16"); }, false},
    {"JpegYCbCr", StatusMalformed, [] { return Converted("jpeg-ycbcr", RasterKind::Rgb, "-c jpeg -r 16"); }, false},
};

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.Name; }

class PeerRefusedKind : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(PeerRefusedKind, QueryAndWholeReadEndWithTheKindsStatus) {
    if (GetParam().NeedsPillow && !PillowAvailable()) GTEST_SKIP() << "Pillow is not installed";
    std::string path = GetParam().Make();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(GetParam().Status, QueryTiff(path).Status);
    // Room for the widest pixels, so that only the kind can be refused.
    EXPECT_EQ(GetParam().Status, BufferedRead(path, ModeTopDown, 1, RowStride(32, Width) * Height, 256).Status);
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Peers, PeerRefusedKind, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.Name; });

}  // namespace

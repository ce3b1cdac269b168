// Stores of layouts past the old limits, by the shipped library: an image in
// parts of more than 65,535 strips, and an uncompressed image whose file
// passes 4 GiB, written as BigTIFF. libtiff reads both without a warning,
// strips on either side of the old limits to the byte; tifffile reads the
// large file's directory and rows past 4 GiB.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tiffio.h>
#include <vector>

#include "api_binding.h"
#include "pattern_store.h"
#include "store_peers.h"
#include "temp_dir.h"

namespace {

// The pattern's row y as TIFF bytes.
std::vector<uint8_t> PatternRow(const PatternShape& s, uint32_t y) {
    std::vector<uint8_t> row(static_cast<size_t>(PatternRowBytes(s)));
    for (size_t i = 0; i < row.size(); i++) row[i] = PatternByte(static_cast<uint32_t>(i), y);
    return row;
}

// Strips of one row each, read by libtiff: each must be its row.
// This library's window read of rows first to last (whole width) of the
// stored pattern: BigTIFF offsets past 4 GiB read back.
void ExpectOwnWindowRows(const std::string& path, const PatternShape& s, uint32_t first, uint32_t last) {
    const ApiBinding& api = Api();
    api.SetWindow(0, first, uint32_t(s.Width - 1), first + 1);
    const uint32_t rowBytes = uint32_t(PatternRowBytes(s));
    const uint32_t stride = uint32_t(PatternStride(s));
    std::vector<uint8_t> header(40 + 4 * 256), bits(2 * stride);
    int32_t size = int32_t(bits.size());
    TIFFExtraInfo extra{};
    ASSERT_EQ(0u, api.Read(path.c_str(), ModeWindow, 1, &size, &extra, header.data(), bits.data(), nullptr));
    // Bottom-up: the window's last row comes first.
    EXPECT_TRUE(PatternRow(s, first + 1) == std::vector<uint8_t>(bits.begin(), bits.begin() + rowBytes));
    EXPECT_TRUE(PatternRow(s, first) == std::vector<uint8_t>(bits.begin() + stride, bits.begin() + stride + rowBytes));
    api.SetWindow(0, last, uint32_t(s.Width - 1), last);
    size = int32_t(bits.size());
    ASSERT_EQ(0u, api.Read(path.c_str(), ModeWindow, 1, &size, &extra, header.data(), bits.data(), nullptr));
    EXPECT_TRUE(PatternRow(s, last) == std::vector<uint8_t>(bits.begin(), bits.begin() + rowBytes));
}

void ExpectStripRows(const std::string& path, const PatternShape& s, const std::vector<uint32_t>& strips) {
    TIFF* tif = TIFFOpen(path.c_str(), "rc");
    ASSERT_NE(nullptr, tif);
    std::vector<uint8_t> strip(static_cast<size_t>(TIFFStripSize(tif)));
    for (uint32_t k : strips) {
        tmsize_t got = TIFFReadEncodedStrip(tif, k, strip.data(), -1);
        ASSERT_EQ(PatternRowBytes(s), got) << "strip " << k;
        EXPECT_TRUE(PatternRow(s, k) == strip) << "strip " << k;
    }
    TIFFClose(tif);
}

class StoreLarge : public LibtiffQuiet {};

}  // namespace

TEST_F(StoreLarge, TallImageInPartsPastTheOld65535StripLimitReadsInLibtiff) {
    // One row a strip, LZW: 70,000 strips in a file of a few megabytes.
    const PatternShape s = {"tall", 8, 4097, 70000, 1, 1};
    std::string path = TempPath("store-tall.tif");
    ASSERT_EQ(0u, StorePattern(s, path));
    LibtiffStore peer = ReadWithLibtiff(path, false);
    ASSERT_TRUE(peer.Opened);
    EXPECT_FALSE(peer.BigTiff);
    EXPECT_EQ(1u, peer.RowsPerStrip);
    ASSERT_EQ(70000u, peer.Offsets.size());
    for (size_t k = 1; k < peer.Offsets.size(); k++) ASSERT_EQ(peer.Offsets[k - 1] + peer.Counts[k - 1], peer.Offsets[k]);
    EXPECT_EQ("", peer.Messages);
    ExpectStripRows(path, s, {0, 1, 65534, 65535, 65536, 69999});
    std::remove(path.c_str());
}

// About 4.3 GB written for real (the data must be written: no sparse file),
// in a temporary folder, removed at once.
TEST_F(StoreLarge, UncompressedStorePastFourGibIsABigTiffThatPeersRead) {
    const PatternShape s = {"past 4 GiB", 8, 8192, 530000, 0, 1};
    const uint64_t bytes = static_cast<uint64_t>(PatternRowBytes(s)) * static_cast<uint64_t>(s.Height);
    ASSERT_GT(bytes, 1ull << 32);
    std::string path = TempPath("store-past-4gib.tif");
    std::error_code error;
    std::filesystem::space_info space = std::filesystem::space(std::filesystem::path(path).parent_path(), error);
    if (error || space.available < 10ull * 1000 * 1000 * 1000) {
        GTEST_SKIP() << "needs 10 GB free in " << std::filesystem::path(path).parent_path()
                     << " for a file of 4.3 GB; has " << (error ? 0 : space.available / 1000000) << " MB";
    }
    ASSERT_EQ(0u, StorePattern(s, path));
    LibtiffStore peer = ReadWithLibtiff(path, false);
    ASSERT_TRUE(peer.Opened);
    EXPECT_TRUE(peer.BigTiff);
    EXPECT_EQ("", peer.Messages);
    ASSERT_EQ(uint64_t(s.Height), peer.Offsets.size());
    // The first strip was copied from under the header to the data's end.
    EXPECT_EQ(16u + PatternRowBytes(s) - 8, peer.Offsets[1]);
    EXPECT_EQ(8u + bytes, peer.Offsets[0]);
    uint32_t last = uint32_t(s.Height - 1);
    uint32_t past = uint32_t(((1ull << 32) - 8) / uint64_t(PatternRowBytes(s))) + 1;  // the first strip past 4 GiB
    ExpectStripRows(path, s, {0, 1, past - 1, past, last});
    ExpectOwnWindowRows(path, s, past - 1, last);
    const char* source = std::getenv("VORTIFF_SOURCE_DIR");
    std::string report = path + ".peers";
    std::string command = std::string("/usr/bin/python3 '") + (source != nullptr ? source : ".") +
                          "/tests/peer/stores/check_pattern_rows.py' '" + path + "' " + std::to_string(s.Width) + " " +
                          std::to_string(s.Height) + " 0 " + std::to_string(past) + " " + std::to_string(last) + " >'" +
                          report + "' 2>&1";
    int rc = std::system(command.c_str());
    std::ifstream in(report);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(0, rc) << text;
    std::remove(report.c_str());
    std::remove(path.c_str());
}

// Strip files of the layouts the workers take as stored bytes (16-bit
// samples, an alpha sample, separate planes) and FillOrder 2 files, written
// by libtiff's tiffcp and by tifffile: read with the workers forced on as
// with them off, call for call the same in every mode, and whole to the
// pixels of the uncompressed file they were made from.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../libtiff_rgb_source.h"
#include "peer_tools.h"
#include "temp_dir.h"
#include "worker_reads.h"

namespace {

struct PeerLayoutCase {
    const char* Name;
    uint16_t Samples, Bits;
    const char* Options;  // tiffcp's
};

const PeerLayoutCase Cases[] = {
    {"16-bit RGB LZW, differenced", 3, 16, "-c lzw:2 -r 3"},
    {"16-bit RGB Deflate", 3, 16, "-c zip -r 5"},
    {"RGB and alpha LZW", 4, 8, "-c lzw -r 4"},
    {"RGB separate planes LZW", 3, 8, "-p separate -c lzw -r 3"},
    {"RGB separate planes Deflate", 3, 8, "-p separate -c zip -r 6"},
    {"RGB and alpha separate planes LZW", 4, 8, "-p separate -c lzw -r 5"},
    {"RGB FillOrder 2 LZW", 3, 8, "-f lsb2msb -c lzw -r 3"},
    {"RGB separate planes FillOrder 2 Deflate", 3, 8, "-p separate -f lsb2msb -c zip -r 4"},
};

// The whole image as one serial read gives it.
std::vector<uint8_t> SerialBits(const std::string& path) {
    const Transcript t = ReadAs(path, Scripts[0], -1);
    EXPECT_EQ(std::vector<uint32_t>{0u}, t.Statuses) << path;
    return t.Bits;
}

void ExpectPeerFileReads(const std::string& name, const std::string& file, const std::vector<uint8_t>& expect) {
    ExpectWorkersAgree(name, file);
    const Transcript whole = ReadAs(file, Scripts[0], 1);
    EXPECT_EQ(std::vector<uint32_t>{0u}, whole.Statuses) << name;
    EXPECT_TRUE(whole.Bits == expect) << name << ": the pixels of the uncompressed file";
    EXPECT_GT(whole.MostThreads, 0) << name << ": no worker ran";
}

TEST(StripWorkerLayoutPeers, TiffcpFilesReadAsSeriallyAndGiveThePixels) {
    for (const PeerLayoutCase& c : Cases) {
        const std::string source = TempPath("layout-source.tif"), made = TempPath("layout-made.tif");
        ASSERT_TRUE(WriteRgbSource(source, 170, 61, c.Samples, c.Bits)) << c.Name;
        ASSERT_EQ("", peerread::RunTiffcp(c.Options, source, made)) << c.Name;
        ExpectPeerFileReads(c.Name, made, SerialBits(source));
    }
}

// tifffile's separate planes, zlib-compressed (it writes Deflate without
// further modules), 8- and 16-bit (tiffcp makes no 16-bit planes), from the
// same samples as the source.
TEST(StripWorkerLayoutPeers, TifffileSeparatePlanesReadAsSeriallyAndGiveThePixels) {
    if (!peerread::TifffileAvailable()) GTEST_SKIP() << "tifffile is not installed";
    for (uint16_t bits : {uint16_t{8}, uint16_t{16}}) {
        const std::string source = TempPath("tifffile-source.tif"), made = TempPath("tifffile-planes.tif");
        ASSERT_TRUE(WriteRgbSource(source, 150, 47, 3, bits));
        const std::string script =
            "import sys, tifffile\n"
            "a = tifffile.imread(sys.argv[1])\n"
            "tifffile.imwrite(sys.argv[2], a.transpose(2, 0, 1), photometric='rgb', planarconfig='separate',\n"
            "                 compression='zlib', rowsperstrip=5)\n";
        const std::string scriptPath = TempPath("tifffile-planes.py");
        FILE* f = std::fopen(scriptPath.c_str(), "w");
        ASSERT_NE(nullptr, f);
        std::fputs(script.c_str(), f);
        std::fclose(f);
        const std::string command = "/usr/bin/python3 '" + scriptPath + "' '" + source + "' '" + made + "'";
        ASSERT_EQ(0, std::system(command.c_str())) << command;
        ExpectPeerFileReads("tifffile " + std::to_string(bits) + "-bit separate planes", made, SerialBits(source));
    }
}

}  // namespace

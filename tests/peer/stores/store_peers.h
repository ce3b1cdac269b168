// What the store tests of large layouts share: reading a stored file with
// libtiff (in process) and with tifffile and Pillow (check_peer_pixels.py).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "store_bitmap.h"
#include "vortiff.h"

// libtiff's view of a stored file; Messages gathers its warnings and errors.
struct LibtiffStore {
    bool Opened = false;
    bool BigTiff = false;
    uint32_t RowsPerStrip = 0;
    std::vector<uint64_t> Offsets;
    std::vector<uint64_t> Counts;
    std::vector<uint8_t> Pixels;     // every strip through TIFFReadEncodedStrip
    std::vector<uint16_t> ColorMap;  // reds, greens, blues
    std::vector<uint16_t> DotRange;
    std::string Messages;
};
// withPixels false: the tags alone, for files too large to hold.
LibtiffStore ReadWithLibtiff(const std::string& path, bool withPixels = true);
// libtiff's messages caught (ReadWithLibtiff) rather than printed.
class LibtiffQuiet : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// "" when tifffile and Pillow read exactly whole's pixels from path (kind:
// "bigtiff", "classic" or "" for either), else what differed.
std::string CheckPeerPixels(const std::string& path, const StoreBitmap& whole, const std::string& kind);

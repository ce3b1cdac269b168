// Stores whose files pass what 32-bit offsets address become BigTIFF files
// (version 43, 8-byte offsets); every other store stays a classic file. The
// classic limit is lowered here (a test seam) so that small images take the
// BigTIFF path: every depth, both compressions, in one call and in parts,
// one strip and many, rows longer than a strip. libtiff, tifffile and
// Pillow must read each file to the pixel, libtiff without a warning.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/faults.h"
#include "store_bitmap.h"
#include "store_peers.h"
#include "temp_dir.h"
#include "vortiff.h"
#include "write/writer_state.h"

namespace {

struct BigCase {
    const char* Name;
    uint16_t BitCount;
    int32_t Width;
    std::vector<int32_t> Parts;
    uint32_t Mode;  // 0 uncompressed, 1 LZW
};

// StoreTIFF over consecutive parts of whole (their heights, top first, 0
// for an empty part), the last with mode and the others with mode + 100;
// the first status that is not the expected one, else 0.
uint32_t StoreInParts(const std::string& path, const StoreBitmap& whole, const std::vector<int32_t>& parts, uint32_t mode,
                      const TIFFExtraInfo& extra) {
    int32_t first = 0;
    for (size_t i = 0; i < parts.size(); i++) {
        bool last = i + 1 == parts.size();
        StoreBitmap part = BitmapRows(whole, first, parts[i]);
        uint32_t status =
            StoreTIFF(path.c_str(), last ? mode : mode + 100, extra, part.Header.data(), part.Bits.data(), nullptr);
        if (status != (last ? 0u : 100u)) return status;
        first += parts[i];
    }
    return 0;
}

// The header's version and offset size, and the directory it points to.
void ExpectBigHeader(const std::vector<uint8_t>& file) {
    ASSERT_GE(file.size(), 16u);
    EXPECT_EQ((std::vector<uint8_t>{'I', 'I', 43, 0, 8, 0, 0, 0}), std::vector<uint8_t>(file.begin(), file.begin() + 8));
    uint64_t directory = 0;
    for (uint32_t i = 0; i < 8; i++) directory |= static_cast<uint64_t>(file[8 + i]) << (8 * i);
    EXPECT_LT(directory, file.size());
}

class BigStore : public LibtiffQuiet {
protected:
    void TearDown() override {
        ClassicFileLimit = LargestFileSize;
        LibtiffQuiet::TearDown();
    }
};

}  // namespace

TEST_F(BigStore, EveryKindReadsInEachPeerWithItsStripsMovedFromUnderTheHeader) {
    const BigCase cases[] = {
        {"1 bit, many strips", 1, 333, {40}, 0},
        {"4 bits, LZW in parts", 4, 333, {7, 0, 33}, 1},
        {"8 bits, one LZW strip of 4 bytes", 8, 1, {1}, 1},
        {"8 bits, strips of 3 rows in parts", 8, 2700, {4, 5}, 0},
        {"8 bits, rows longer than a strip, LZW", 8, 8193, {2, 1}, 1},
        {"8 bits, one long row", 8, 9000, {1}, 0},
        {"24 bits, LZW", 24, 333, {50}, 1},
        {"24 bits, rows longer than a strip", 24, 2731, {3, 2}, 0},
        {"32 bits, inks", 32, 333, {20}, 0},
    };
    ClassicFileLimit = 0;
    for (const BigCase& c : cases) {
        SCOPED_TRACE(c.Name);
        int32_t height = 0;
        for (int32_t rows : c.Parts) height += rows;
        StoreBitmap whole = MakeStoreBitmap(c.BitCount, c.Width, height, 70 + c.BitCount, true);
        std::string path = TempPath("big-store.tif");
        ASSERT_EQ(0u, StoreInParts(path, whole, c.Parts, c.Mode, ExtraWithDotRange(3, 250)));
        std::vector<uint8_t> file = ReadWholeFile(path);
        ExpectBigHeader(file);
        LibtiffStore peer = ReadWithLibtiff(path);
        EXPECT_TRUE(peer.BigTiff);
        EXPECT_EQ("", peer.Messages);
        EXPECT_TRUE(ExpectedTiffRows(whole) == peer.Pixels) << "libtiff's pixels differ";
        ASSERT_FALSE(peer.Offsets.empty());
        // Nothing of the data lies under the 16-byte header any more.
        EXPECT_GE(peer.Offsets[0], 16u);
        for (size_t s = 0; s < peer.Offsets.size(); s++) EXPECT_LE(peer.Offsets[s] + peer.Counts[s], file.size()) << s;
        if (c.BitCount == 32) {
            EXPECT_EQ((std::vector<uint16_t>{3, 250}), peer.DotRange);
        }
        if (c.BitCount <= 8) {
            EXPECT_TRUE(ExpectedColorMap(whole, 0) == peer.ColorMap) << "colour map";
        }
        EXPECT_EQ("", CheckPeerPixels(path, whole, "bigtiff"));
    }
    EXPECT_EQ(0, OpenFileCount());
    EXPECT_EQ(0, LiveBlockCount());
}

// The choice is made on the classic file's size: a file of exactly the
// limit stays classic, to the byte the file of an unlowered limit; a byte
// more makes it BigTIFF.
TEST_F(BigStore, OnlyAFilePastTheClassicLimitBecomesBigTiff) {
    for (uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode == 0 ? "uncompressed" : "LZW");
        StoreBitmap whole = MakeStoreBitmap(8, 700, 30, 90, true);
        std::string path = TempPath("big-edge.tif");
        ASSERT_EQ(0u, StoreInParts(path, whole, {30}, mode, TIFFExtraInfo{}));
        std::vector<uint8_t> classic = ReadWholeFile(path);
        ClassicFileLimit = classic.size();
        ASSERT_EQ(0u, StoreInParts(path, whole, {10, 20}, mode, TIFFExtraInfo{}));
        EXPECT_TRUE(classic == ReadWholeFile(path)) << "a file at the limit changed";
        ClassicFileLimit = classic.size() - 1;
        ASSERT_EQ(0u, StoreInParts(path, whole, {10, 20}, mode, TIFFExtraInfo{}));
        ExpectBigHeader(ReadWholeFile(path));
        EXPECT_EQ("", CheckPeerPixels(path, whole, "bigtiff"));
        ClassicFileLimit = LargestFileSize;
    }
}

// The copy of the first strip reads the file back: a read, a seek to the
// end or a write the system refuses there ends the store with status 2,
// and no file is left.
TEST_F(BigStore, RefusalsWhileMovingTheFirstStripLeaveNoFile) {
    StoreBitmap whole = MakeStoreBitmap(24, 400, 40, 91, true);
    const struct {
        const char* Name;
        FaultOp Op;
        FaultKind Kind;
    } faults[] = {
        {"read refused", FaultRead, FaultRefuse},
        {"read short", FaultRead, FaultShort},
        {"seek to the end refused", FaultSeek, FaultRefuse},
    };
    ClassicFileLimit = 0;
    for (const auto& f : faults) {
        SCOPED_TRACE(f.Name);
        std::string path = TempPath("big-fault.tif");
        std::remove(path.c_str());
        ArmFault(f.Op, 1, f.Kind);
        EXPECT_EQ(2u, StoreInParts(path, whole, {40}, 0, TIFFExtraInfo{}));
        EXPECT_TRUE(FaultFired());
        ClearFaults();
        EXPECT_FALSE(FileExists(path));
        EXPECT_EQ(0, OpenFileCount());
        EXPECT_EQ(0, LiveBlockCount());
    }
}

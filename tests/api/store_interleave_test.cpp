// A band read and a multi-part store open at the same time, their calls
// interleaved: neither disturbs the other's state, and each file written
// reads back to the bitmap it came from.
#include <gtest/gtest.h>

#include <vector>

#include "api_binding.h"
#include "read_call.h"
#include "store_bitmap.h"
#include "temp_dir.h"

namespace {

uint32_t StorePart(const std::string& path, uint32_t mode, const StoreBitmap& part) {
    TIFFExtraInfo extra{};
    return Api().Store(path.c_str(), mode, extra, part.Header.data(), part.Bits.data(), nullptr);
}

}  // namespace

TEST(StoreInterleave, BandReadAndMultiPartStoreDoNotShareState) {
    for (uint32_t mode : {0u, 1u}) {
        // The file the band read reads: 8-bit, 40 rows, read 10 rows a band.
        StoreBitmap source = MakeStoreBitmap(8, 50, 40, 1, true);
        std::string sourcePath = TempPath("interleave-source.tif");
        ASSERT_EQ(0u, StorePart(sourcePath, mode, source));
        // The image stored meanwhile: 24-bit, in four parts of 9 rows.
        StoreBitmap target = MakeStoreBitmap(24, 31, 36, 2, true);
        std::string targetPath = TempPath("interleave-target.tif");

        const int32_t band = 10 * source.Stride();
        ReadOutcome read = ReadTiff(sourcePath, ModeTopDown, 1, band);
        for (int32_t k = 0; k < 4; k++) {
            uint32_t wantRead = k < 3 ? 100u : 0u;
            ASSERT_EQ(wantRead, read.Status) << "band " << k;
            EXPECT_TRUE(BitmapRows(source, 10 * k, 10).Bits == read.Bits) << "band " << k;
            uint32_t partMode = k < 3 ? mode + 100 : mode;
            ASSERT_EQ(k < 3 ? 100u : 0u, StorePart(targetPath, partMode, BitmapRows(target, 9 * k, 9))) << k;
            if (k < 3) read = ReadNextBand(band);
        }
        ReadOutcome back = ReadTiff(targetPath);
        ASSERT_EQ(0u, back.Status);
        EXPECT_TRUE(target.Bits == back.Bits);
    }
}

TEST(StoreInterleave, CloseRequestOnOneSideLeavesTheOtherOpen) {
    StoreBitmap source = MakeStoreBitmap(4, 20, 12, 3, true);
    std::string sourcePath = TempPath("interleave-close-source.tif");
    ASSERT_EQ(0u, StorePart(sourcePath, 1, source));
    StoreBitmap target = MakeStoreBitmap(8, 20, 12, 4, true);
    std::string targetPath = TempPath("interleave-close-target.tif");

    ASSERT_EQ(100u, StorePart(targetPath, 100, BitmapRows(target, 0, 6)));
    const int32_t band = 6 * source.Stride();
    ASSERT_EQ(100u, ReadTiff(sourcePath, ModeTopDown, 1, band).Status);
    // Closing the read leaves the store open ...
    ASSERT_EQ(0u, CloseReadSide());
    ASSERT_EQ(0u, StorePart(targetPath, 0, BitmapRows(target, 6, 6)));
    EXPECT_TRUE(target.Bits == ReadTiff(targetPath).Bits);
    // ... and abandoning a store leaves the read open.
    const std::vector<uint8_t> finished = ReadWholeFile(targetPath);
    ASSERT_EQ(100u, StorePart(targetPath, 101, BitmapRows(target, 0, 6)));
    ASSERT_EQ(100u, ReadTiff(sourcePath, ModeTopDown, 1, band).Status);
    TIFFExtraInfo extra{};
    ASSERT_EQ(0u, Api().Store(nullptr, 0, extra, nullptr, nullptr, nullptr));
    EXPECT_TRUE(finished == ReadWholeFile(targetPath)) << "the abandoned image replaced the finished one";
    ReadOutcome last = ReadNextBand(band);
    ASSERT_EQ(0u, last.Status);
    EXPECT_TRUE(BitmapRows(source, 6, 6).Bits == last.Bits);
}

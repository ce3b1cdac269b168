// Stores swap red and blue with a byte shuffle where the processor has one:
// whole stored files must come out as the plain swap makes them (the swap
// itself is held against a plain one in red_blue_swap_test.cpp).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pixels/red_blue_swap.h"
#include "store_bitmap.h"
#include "temp_dir.h"
#include "vortiff.h"

namespace {

// Strips of whole rows and pieces of rows longer than a strip, which end inside a row.
TEST(SwapRedBlueRow, StoredRgbFilesAreTheSameOnBothPaths) {
    const struct {
        int32_t Width, Height;
    } sizes[] = {{333, 40}, {2731, 12}, {5000, 3}};
    for (const auto& size : sizes) {
        StoreBitmap bitmap = MakeStoreBitmap(24, size.Width, size.Height, 21);
        std::vector<uint8_t> files[2];
        for (int plain = 0; plain < 2; plain++) {
            ShuffleSwapDisabled = plain != 0;
            std::string path = TempPath("swap-path-" + std::to_string(plain) + ".tif");
            EXPECT_EQ(0u, StoreTIFF(path.c_str(), 0, TIFFExtraInfo{}, bitmap.Header.data(), bitmap.Bits.data(), nullptr));
            files[plain] = ReadWholeFile(path);
        }
        ShuffleSwapDisabled = false;
        EXPECT_FALSE(files[0].empty());
        EXPECT_TRUE(files[0] == files[1]) << size.Width << " x " << size.Height;
    }
}

}  // namespace

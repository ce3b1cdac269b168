// The writer's red-blue swap takes a byte shuffle where the processor has
// one: every pixel count and alignment, in place and not, and whole stored
// files must come out as the plain swap makes them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "store_bitmap.h"
#include "temp_dir.h"
#include "vortiff.h"
#include "write/swap_red_blue.h"

namespace {

std::vector<uint8_t> PlainSwap(std::vector<uint8_t> bytes) {
    for (size_t i = 0; i + 2 < bytes.size(); i += 3) std::swap(bytes[i], bytes[i + 2]);
    return bytes;
}

TEST(SwapRedBlueRow, EveryCountAndOffsetMatchesThePlainSwapOnBothPaths) {
    for (bool plain : {false, true}) {
        ShuffleSwapDisabled = plain;
        for (uint32_t pixels : {0u, 1u, 5u, 6u, 10u, 11u, 12u, 15u, 16u, 17u, 2730u, 4097u}) {
            for (uint32_t offset : {0u, 1u, 3u, 15u}) {
                SCOPED_TRACE(std::to_string(pixels) + " pixels at offset " + std::to_string(offset) +
                             (plain ? ", plain path" : ", shuffle where there is one"));
                std::vector<uint8_t> source(3 * pixels);
                for (size_t i = 0; i < source.size(); i++) source[i] = static_cast<uint8_t>(i * 37 + 11);
                const std::vector<uint8_t> want = PlainSwap(source);

                // Out of place, with guard bytes either side that must survive.
                std::vector<uint8_t> out(source.size() + offset + 16, 0xA5);
                SwapRedBlueRow(out.data() + offset, source.data(), pixels);
                EXPECT_EQ(want, std::vector<uint8_t>(out.begin() + offset, out.begin() + offset + source.size()));
                for (uint32_t i = 0; i < offset; i++) EXPECT_EQ(0xA5, out[i]);
                for (size_t i = offset + source.size(); i < out.size(); i++) EXPECT_EQ(0xA5, out[i]);

                std::vector<uint8_t> in(offset, 0);
                in.insert(in.end(), source.begin(), source.end());
                SwapRedBlueRow(in.data() + offset, in.data() + offset, pixels);
                EXPECT_EQ(want, std::vector<uint8_t>(in.begin() + offset, in.end())) << "in place";
            }
        }
    }
    ShuffleSwapDisabled = false;
}

// Strips of whole rows and single-strip pieces that end inside a row.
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

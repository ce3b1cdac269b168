// The red-blue swap takes sixteen pixels a step, then four, then leaves the
// rest to the plain swap, with vectors whose last bytes reach past the pixels
// they change; the plain swap has steps of its own. Every count around those
// steps, at every offset a 16-byte vector can meet, in place and out of place,
// on the shuffle path and with it switched off, must give a byte-by-byte
// swap's bytes and touch nothing outside the row. Stores take the same swap:
// whole stored files must come out as the plain swap makes them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pixels/red_blue_swap.h"
#include "store_bitmap.h"
#include "temp_dir.h"
#include "vortiff.h"

namespace {

constexpr uint8_t Guard = 0xA5;
constexpr uint32_t GuardBytes = 20;

std::vector<uint8_t> Pattern(uint32_t pixels) {
    std::vector<uint8_t> bytes(3 * static_cast<size_t>(pixels));
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    return bytes;
}

std::vector<uint8_t> PlainSwap(std::vector<uint8_t> bytes) {
    for (size_t i = 0; i + 2 < bytes.size(); i += 3) std::swap(bytes[i], bytes[i + 2]);
    return bytes;
}

std::vector<uint32_t> Counts() {
    std::vector<uint32_t> counts;
    for (uint32_t n = 0; n <= 72; n++) counts.push_back(n);
    for (uint32_t n : {4095u, 4096u, 4097u, 4098u, 4099u}) counts.push_back(n);
    return counts;
}

// The row at offset inside a buffer guarded on both sides.
void ExpectGuarded(const std::vector<uint8_t>& buffer, uint32_t offset, size_t rowBytes, const char* how) {
    for (uint32_t i = 0; i < offset; i++) ASSERT_EQ(Guard, buffer[i]) << how << ": byte " << i << " before the row";
    for (size_t i = offset + rowBytes; i < buffer.size(); i++) {
        ASSERT_EQ(Guard, buffer[i]) << how << ": byte " << i - offset - rowBytes << " after the row";
    }
}

// Runs check once with the shuffle path allowed (where the processor has
// one) and once with the plain swap only.
template <typename Check>
void OnBothPaths(Check check) {
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "plain path" : "shuffle where there is one");
        ShuffleSwapDisabled = plain;
        check();
    }
    ShuffleSwapDisabled = false;
}

void CheckOutOfPlace() {
    for (uint32_t pixels : Counts()) {
        const std::vector<uint8_t> source = Pattern(pixels);
        const std::vector<uint8_t> want = PlainSwap(source);
        for (uint32_t from = 0; from < 16; from++) {
            std::vector<uint8_t> src(from, 0);
            src.insert(src.end(), source.begin(), source.end());
            for (uint32_t to = 0; to < 16; to++) {
                std::vector<uint8_t> out(to + source.size() + GuardBytes, Guard);
                SwapRedBlueRow(out.data() + to, src.data() + from, pixels);
                ASSERT_EQ(want, std::vector<uint8_t>(out.begin() + to, out.begin() + to + source.size()))
                    << pixels << " pixels from offset " << from << " to offset " << to;
                ExpectGuarded(out, to, source.size(), "out of place");
            }
        }
    }
}

void CheckInPlace() {
    for (uint32_t pixels : Counts()) {
        const std::vector<uint8_t> source = Pattern(pixels);
        const std::vector<uint8_t> want = PlainSwap(source);
        for (uint32_t at = 0; at < 16; at++) {
            std::vector<uint8_t> row(at + source.size() + GuardBytes, Guard);
            std::copy(source.begin(), source.end(), row.begin() + at);
            SwapRedBlueRow(row.data() + at, row.data() + at, pixels);
            ASSERT_EQ(want, std::vector<uint8_t>(row.begin() + at, row.begin() + at + source.size()))
                << pixels << " pixels in place at offset " << at;
            ExpectGuarded(row, at, source.size(), "in place");
        }
    }
}

TEST(SwapRedBlueRow, EveryCountAndAlignmentOutOfPlace) { OnBothPaths(CheckOutOfPlace); }

TEST(SwapRedBlueRow, EveryCountAndAlignmentInPlace) { OnBothPaths(CheckInPlace); }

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

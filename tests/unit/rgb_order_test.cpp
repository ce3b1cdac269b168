// The red-blue swap works on four pixels at a time and the rest one by one;
// every pixel count and alignment must come out as the plain swap does.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pixels/rgb_order.h"

namespace {

std::vector<uint8_t> PlainSwap(std::vector<uint8_t> bytes) {
    for (size_t i = 0; i + 2 < bytes.size(); i += 3) std::swap(bytes[i], bytes[i + 2]);
    return bytes;
}

TEST(SwapRedBlue, EveryCountAndOffsetMatchesThePlainSwap) {
    for (uint32_t pixels : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 13u, 4097u}) {
        for (uint32_t offset : {0u, 1u, 3u}) {
            std::vector<uint8_t> source(3 * pixels);
            for (size_t i = 0; i < source.size(); i++) source[i] = static_cast<uint8_t>(i * 37 + 11);
            const std::vector<uint8_t> want = PlainSwap(source);

            // Out of place, with guard bytes either side that must survive.
            std::vector<uint8_t> out(source.size() + offset + 8, 0xA5);
            SwapRedBlue(out.data() + offset, source.data(), pixels);
            EXPECT_EQ(want, std::vector<uint8_t>(out.begin() + offset, out.begin() + offset + source.size()))
                << pixels << " pixels at offset " << offset;
            for (uint32_t i = 0; i < offset; i++) EXPECT_EQ(0xA5, out[i]);
            for (size_t i = offset + source.size(); i < out.size(); i++) EXPECT_EQ(0xA5, out[i]);

            // In place.
            std::vector<uint8_t> in(offset, 0);
            in.insert(in.end(), source.begin(), source.end());
            SwapRedBlue(in.data() + offset, in.data() + offset, pixels);
            EXPECT_EQ(want, std::vector<uint8_t>(in.begin() + offset, in.end())) << pixels << " pixels in place";
        }
    }
}

}  // namespace

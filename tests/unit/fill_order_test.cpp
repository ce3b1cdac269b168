// Bit reversal for FillOrder 2 works sixteen bytes a step where it can and
// byte by byte through a table for the rest; every value, length and
// alignment must come out as a bit-by-bit reversal, with the bytes around
// the range untouched.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "read/fill_order.h"

namespace {

uint8_t BitByBit(uint8_t b) {
    uint8_t r = 0;
    for (int i = 0; i < 8; i++) r = static_cast<uint8_t>(r | (((b >> i) & 1) << (7 - i)));
    return r;
}

TEST(ReverseBitsOfBytes, EveryByteValue) {
    std::vector<uint8_t> all(256);
    for (uint32_t v = 0; v < 256; v++) all[v] = static_cast<uint8_t>(v);
    ReverseBitsOfBytes(all.data(), 256);
    for (uint32_t v = 0; v < 256; v++) EXPECT_EQ(BitByBit(static_cast<uint8_t>(v)), all[v]) << "value " << v;
}

TEST(ReverseBitsOfBytes, EveryLengthAndOffsetMatchesBitByBit) {
    for (uint32_t length = 0; length <= 4100; length += length < 70 ? 1 : 1009) {
        for (uint32_t offset = 0; offset < 16; offset++) {
            std::vector<uint8_t> bytes(offset + length + 16, 0xC3);
            for (uint32_t i = 0; i < length; i++) bytes[offset + i] = static_cast<uint8_t>(i * 151 + offset * 7 + 1);
            std::vector<uint8_t> want = bytes;
            for (uint32_t i = 0; i < length; i++) want[offset + i] = BitByBit(want[offset + i]);
            ReverseBitsOfBytes(bytes.data() + offset, length);
            EXPECT_EQ(want, bytes) << length << " bytes at offset " << offset;
        }
    }
}

}  // namespace

// The checksum against zlib's on lengths around the group and run sizes,
// on bytes that push the sums hardest (all 0xFF) and on varied ones, from
// unaligned starts, and carried on over two calls.
#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "read/adler32.h"

namespace {

uint32_t ZlibAdler(const uint8_t* p, size_t n) {
    return static_cast<uint32_t>(adler32(1, p, static_cast<uInt>(n)));
}

}  // namespace

TEST(Adler32, AgreesWithZlibOnEveryLengthShapeAndStart) {
    const size_t lengths[] = {0, 1, 7, 8, 15, 16, 17, 31, 33, 5551, 5552, 5553, 5552 * 2 + 9, 100000};
    std::vector<uint8_t> full(100000 + 16, 0xFF), varied(100000 + 16);
    for (size_t i = 0; i < varied.size(); i++) varied[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    for (const std::vector<uint8_t>* bytes : {&full, &varied})
        for (size_t start = 0; start < 4; start++)
            for (size_t n : lengths) {
                const uint8_t* p = bytes->data() + start;
                EXPECT_EQ(ZlibAdler(p, n), UpdateAdler32(1, p, n)) << n << " from " << start;
            }
}

TEST(Adler32, CarriesOnAcrossCallsAtAnySplit) {
    std::vector<uint8_t> bytes(12000, 0xFF);
    for (size_t i = 0; i < bytes.size(); i += 3) bytes[i] = static_cast<uint8_t>(i);
    const uint32_t whole = ZlibAdler(bytes.data(), bytes.size());
    for (size_t split : {size_t{1}, size_t{15}, size_t{16}, size_t{5553}, size_t{11999}}) {
        const uint32_t first = UpdateAdler32(1, bytes.data(), split);
        EXPECT_EQ(whole, UpdateAdler32(first, bytes.data() + split, bytes.size() - split)) << split;
    }
}

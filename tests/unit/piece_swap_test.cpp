// The 32-bit build exchanges the rows it puts bottom-up 32 bytes at a time
// in vectors, leaving the rest to the plain loop. Every length around that
// step, at every offset a vector can meet, must exchange exactly the bytes
// it says it did, a multiple of 32 and no more than the rows hold, and
// nothing beside them. (The same code is built for 64-bit x86, so this runs
// there too.)
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/piece_swap.h"

namespace {

constexpr uint8_t Guard = 0xA5;
constexpr uint32_t GuardBytes = 16;

TEST(SwapPiecesWithVectors, EveryLengthAndAlignmentExchangesWhatItReports) {
    std::vector<uint32_t> lengths;
    for (uint32_t n = 0; n <= 80; n++) lengths.push_back(n);
    for (uint32_t n : {511u, 512u, 513u, 4095u, 4096u}) lengths.push_back(n);
    for (uint32_t bytes : lengths) {
        for (uint32_t offset = 0; offset < 16; offset++) {
            // Two rows one after the other, as in a bitmap, with a gap that
            // makes them meet vectors at different offsets.
            const uint32_t gap = offset % 5;
            std::vector<uint8_t> buffer(offset + 2 * bytes + gap + GuardBytes, Guard);
            uint8_t* a = buffer.data() + offset;
            uint8_t* b = a + bytes + gap;
            std::vector<uint8_t> oldA(bytes), oldB(bytes);
            for (uint32_t i = 0; i < bytes; i++) {
                a[i] = oldA[i] = static_cast<uint8_t>(i * 7 + 1);
                b[i] = oldB[i] = static_cast<uint8_t>(i * 13 + 200);
            }
            const uint32_t done = SwapPiecesWithVectors(a, b, bytes);
            ASSERT_EQ(0u, done % 32) << bytes << " bytes";
            ASSERT_LE(done, bytes);
#if defined(__x86_64__)
            ASSERT_EQ(bytes / 32 * 32, done) << "every 64-bit x86 processor has SSE2";
#endif
            for (uint32_t i = 0; i < bytes; i++) {
                ASSERT_EQ(i < done ? oldB[i] : oldA[i], a[i]) << bytes << " bytes at offset " << offset << ", byte " << i;
                ASSERT_EQ(i < done ? oldA[i] : oldB[i], b[i]) << bytes << " bytes at offset " << offset << ", byte " << i;
            }
            for (uint32_t i = 0; i < offset; i++) ASSERT_EQ(Guard, buffer[i]) << "before, " << bytes << " bytes";
            for (uint32_t i = 0; i < gap; i++) ASSERT_EQ(Guard, a[bytes + i]) << "between, " << bytes << " bytes";
            for (size_t i = offset + 2 * bytes + gap; i < buffer.size(); i++) {
                ASSERT_EQ(Guard, buffer[i]) << "after, " << bytes << " bytes";
            }
        }
    }
}

}  // namespace

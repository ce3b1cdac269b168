#include "read/fill_order.h"

namespace {

struct ReversedBytes {
    uint8_t Of[256];
};

constexpr ReversedBytes MakeReversed() {
    ReversedBytes t{};
    for (uint32_t b = 0; b < 256; b++) {
        uint32_t r = 0;
        for (uint32_t i = 0; i < 8; i++) r |= ((b >> i) & 1u) << (7 - i);
        t.Of[b] = static_cast<uint8_t>(r);
    }
    return t;
}

constexpr ReversedBytes Reversed = MakeReversed();

}  // namespace

void ReverseBitsOfBytes(uint8_t* bytes, uint32_t n) {
    for (uint32_t i = 0; i < n; i++) bytes[i] = Reversed.Of[bytes[i]];
}

// The scheme all three bit sources share: n bits (1 to 32) of a byte stream,
// most significant bit first, taken from the PendingCount (0 to 7) pending
// bits kept at the top of Pending and then from whole bytes fetched only when
// the pending bits run out. The outcome equals reading the stream bit by
// bit. nextByte(&b) fetches the next byte of the stream, false on failure,
// after which the result is 0 and meaningless.
#pragma once
#include <cstdint>

template <typename NextByte>
inline uint32_t TakeBitPieces(uint8_t& pending, uint8_t& pendingCount, uint32_t n, NextByte nextByte) {
    uint32_t bits = pending;
    uint32_t count = pendingCount;
    if (count >= n) {
        pending = static_cast<uint8_t>(bits << n);
        pendingCount = static_cast<uint8_t>(count - n);
        return bits >> (8 - n);
    }
    uint64_t result = count > 0 ? bits >> (8 - count) : 0;
    uint32_t need = n - count;
    uint32_t byte = 0;
    while (need >= 8) {
        if (!nextByte(&byte)) return 0;
        result = (result << 8) | byte;
        need -= 8;
    }
    if (need > 0) {
        if (!nextByte(&byte)) return 0;
        result = (result << need) | (byte >> (8 - need));
        pending = static_cast<uint8_t>(byte << need);
        pendingCount = static_cast<uint8_t>(8 - need);
    } else {
        pending = 0;
        pendingCount = 0;
    }
    return static_cast<uint32_t>(result);
}

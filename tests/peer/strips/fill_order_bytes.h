// Bytes as a FillOrder 2 file stores them: each byte's bits reversed.
#pragma once
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> BitReversed(std::vector<uint8_t> bytes) {
    for (uint8_t& b : bytes) {
        uint8_t r = 0;
        for (int i = 0; i < 8; i++) r = static_cast<uint8_t>(r | (((b >> i) & 1) << (7 - i)));
        b = r;
    }
    return bytes;
}

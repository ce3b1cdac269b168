// Numbers of the input file, in the byte order its header announced.
#pragma once
#include <cstdint>

#include "read/reader_state.h"

inline uint16_t DecodeWord(const uint8_t* p) {
    return Reader.LittleEndian ? static_cast<uint16_t>(p[0] | (p[1] << 8))
                               : static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline uint32_t DecodeLong(const uint8_t* p) {
    uint32_t lo = DecodeWord(Reader.LittleEndian ? p : p + 2);
    uint32_t hi = DecodeWord(Reader.LittleEndian ? p + 2 : p);
    return (hi << 16) | lo;
}

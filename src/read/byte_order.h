// Numbers of the input file, in the byte order its header announced.
#pragma once
#include <cstdint>

#include "read/reader_state.h"
#include "tiff/big_endian.h"
#include "tiff/little_endian.h"

inline uint16_t DecodeWord(const uint8_t* p) { return Reader.LittleEndian ? LoadLe16(p) : LoadBe16(p); }

inline uint32_t DecodeLong(const uint8_t* p) { return Reader.LittleEndian ? LoadLe32(p) : LoadBe32(p); }

// An 8-byte number of a BigTIFF file, as two longs in the file's byte order.
inline uint64_t DecodeLong8(const uint8_t* p) {
    uint64_t first = DecodeLong(p), second = DecodeLong(p + 4);
    return Reader.LittleEndian ? first | (second << 32) : (first << 32) | second;
}

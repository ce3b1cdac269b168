// Numbers of the input file, in the byte order its header announced.
#pragma once
#include <cstdint>

#include "read/reader_state.h"
#include "tiff/big_endian.h"
#include "tiff/little_endian.h"

inline uint16_t DecodeWord(const uint8_t* p) { return Reader.LittleEndian ? LoadLe16(p) : LoadBe16(p); }

inline uint32_t DecodeLong(const uint8_t* p) { return Reader.LittleEndian ? LoadLe32(p) : LoadBe32(p); }

// The code space of TIFF LZW, shared by the encoder and the decoder: codes
// of 9 to 12 bits, 256 clears the table, 257 ends a strip's code stream, 258
// on are strings of the table, which holds at most 4,096 codes. The format,
// the early change and a worked example: src/read/lzw_format.md.
#pragma once
#include <cstdint>

constexpr uint16_t LzwClear = 256;
constexpr uint16_t LzwEnd = 257;
constexpr uint16_t LzwFirstCode = 258;
constexpr uint16_t LzwNoCode = 0xFFFF;
constexpr uint32_t LzwTableSize = 4096;
constexpr uint8_t LzwMinWidth = 9;
constexpr uint32_t LzwMaxWidth = 12;

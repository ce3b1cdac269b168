// The Adler-32 checksum of a zlib stream's decompressed bytes (RFC 1950):
// two sums modulo 65521, A of the bytes plus one, B of the A after each byte.
#pragma once
#include <cstddef>
#include <cstdint>

// The checksum carried on over n more bytes; 1 is the checksum of nothing.
uint32_t UpdateAdler32(uint32_t adler, const uint8_t* bytes, size_t n);

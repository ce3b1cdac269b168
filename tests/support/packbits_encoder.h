// A plain PackBits encoder for round trips: runs of three or more equal bytes
// as replicate runs (header 257 - n, at most 128 copies), everything else as
// literal runs (header n - 1, at most 128 bytes). Hand-made streams with odd
// headers (128, runs across rows) are written out byte by byte in the tests.
#pragma once
#include <cstdint>
#include <vector>

std::vector<uint8_t> PackBitsEncode(const std::vector<uint8_t>& data);

// LZW as written before TIFF 6.0, for tests: codes packed from the least
// significant bit, the width growing when the decoder's next free code
// reaches 2^width (no early change); a Clear first and whenever the table
// would fill, End-of-Information last.
#pragma once
#include <cstdint>
#include <vector>

std::vector<uint8_t> OldLzwEncode(const std::vector<uint8_t>& data);

// The inflater's fuzz cases. The first input byte chooses the input and
// output piece sizes; the rest is the stream.
//   RunInflateCase: the stream decoded in pieces gives exactly what it gives
//     in one call (output, status, end), within exact buffers.
//   RunInflateDifferentialCase: the same output as zlib's inflate, or both
//     failing (the zlib stream taken whole, its end and checksum included).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

std::string RunInflateCase(const uint8_t* data, size_t size);
std::string RunInflateDifferentialCase(const uint8_t* data, size_t size);

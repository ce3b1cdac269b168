// The decoders' fuzz case: raw strip data fed straight to the raw decoders
// (PackBits or LZW) in input spans of 1 to 511 bytes and requests of any
// size, or, uncompressed, taken through the bit pieces every bit source
// shares in requests of 1 to 32 bits, as row delivery makes them. No file:
// a fixed option block chooses the decoder, the request sizes, the span
// sizes and how the data is cut into strips (strips of 0 bytes and one
// reaching past the end of the data among them); the data follows. Each
// strip must decode as a plain model of the format decodes it from a fresh
// start, and stop where the model stops, with its status for a damaged one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class DecoderKind : uint8_t { Raw, PackBits, Lzw, OldLzw };

struct DecoderOptions {
    DecoderKind Kind = DecoderKind::Lzw;
    uint8_t Widths = 0;      // 0: whole bytes; else a seed for request widths and byte runs
    uint8_t StripCount = 1;  // 1 to 8
    uint8_t Cuts[8] = {};    // share of the data in each strip, out of 255; less 1, the input spans' sizes
    uint8_t PastEnd = 0;     // bytes the last strip reaches past the end of the data; odd: spans 255 bytes longer
};

constexpr size_t DecoderOptionBytes = 12;

std::vector<uint8_t> EncodeDecoderCase(const DecoderOptions& options, const std::vector<uint8_t>& data);
std::string RunDecoderCase(const uint8_t* data, size_t size);

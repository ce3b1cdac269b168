// The decoders' fuzz case: raw strip data read through the reader's strip
// input by one bit source (uncompressed, PackBits or LZW) in requests of 1
// to 32 bits, as row delivery makes them. A fixed option block chooses the
// source, the request widths and how the data is cut into strips (strips of
// 0 bytes and one reaching past the end of the file among them); the data
// follows. Each strip is opened in turn as the first row of its own and must
// decode as a plain model of the format decodes it from a fresh start, and
// stop with the model's status.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class DecoderKind : uint8_t { Raw, PackBits, Lzw };

struct DecoderOptions {
    DecoderKind Kind = DecoderKind::Lzw;
    uint8_t Widths = 0;      // 0: whole bytes; else a seed for request widths and byte runs
    uint8_t StripCount = 1;  // 1 to 8
    uint8_t Cuts[8] = {};    // share of the data in each strip, out of 255
    uint8_t PastEnd = 0;     // bytes the last strip reaches past the end of the file
};

constexpr size_t DecoderOptionBytes = 12;

std::vector<uint8_t> EncodeDecoderCase(const DecoderOptions& options, const std::vector<uint8_t>& data);
std::string RunDecoderCase(const uint8_t* data, size_t size);

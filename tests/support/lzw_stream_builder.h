// Hand-made LZW code streams for decoder tests: codes packed most significant
// bit first, each at a width given explicitly or at the width the decoder
// will read it with, and a plain encoder for round trips.
//
//   LzwStreamBuilder s;
//   s.Code(256).Code('A').Code(258).Code(257);   // "A", "AA"
//   std::vector<uint8_t> strip = s.Bytes();
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

constexpr uint32_t LzwClearCode = 256;
constexpr uint32_t LzwEndCode = 257;

class LzwStreamBuilder {
public:
    // A code at the width the decoder reads it with (the early change of
    // src/read/lzw_format.md): every code but the first after a reset,
    // Clear or End-of-Information counts as a table entry.
    LzwStreamBuilder& Code(uint32_t code);
    LzwStreamBuilder& Codes(std::initializer_list<uint32_t> codes);
    // The same code n times.
    LzwStreamBuilder& Repeat(uint32_t code, uint32_t n);
    // Raw bits, most significant first; the width model does not move.
    LzwStreamBuilder& Bits(uint32_t value, uint32_t width);

    // What the decoder will hold before the next code: its width and the
    // code its next table entry receives.
    uint32_t Width() const { return width_; }
    uint32_t NextCode() const { return nextCode_; }
    size_t BitCount() const { return bitCount_; }
    // The stream so far, its last byte filled with zero bits.
    std::vector<uint8_t> Bytes() const { return bytes_; }

private:
    void Follow(uint32_t code);

    std::vector<uint8_t> bytes_;
    size_t bitCount_ = 0;
    uint32_t width_ = 9;
    uint32_t nextCode_ = 258;
    bool hasPrevious_ = false;
};

// A complete code stream for data: Clear, the codes, End-of-Information,
// widening and clearing where an encoder does (src/read/lzw_format.md), so
// that it checks the decoder's early change from the other side.
std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& data);

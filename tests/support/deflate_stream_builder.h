// Hand-made zlib streams for inflater tests: fields packed first bit lowest
// as deflate sends them, Huffman codes from their most significant bit, and
// the zlib header and Adler-32 trailer around them.
//
//   DeflateStreamBuilder s;
//   s.Header().FixedBlock(true).Literal('a').Match(258, 1).EndOfBlock();
//   std::vector<uint8_t> z = s.Trailer(Adler32Of(expected)).Bytes();
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Canonical codes of these lengths (RFC 1951 3.2.2), 0 for unused symbols.
std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths);
uint32_t Adler32Of(const std::vector<uint8_t>& bytes);

class DeflateStreamBuilder {
public:
    // A zlib header with this CMF (0x78: deflate, 32 KiB window) and the FLG
    // that makes the check bits right.
    DeflateStreamBuilder& Header(uint8_t cmf = 0x78);
    DeflateStreamBuilder& RawByte(uint8_t b);
    // value's low width bits, first bit lowest (zeros past its 32 bits).
    DeflateStreamBuilder& Bits(uint32_t value, uint32_t width);
    // A Huffman code of width bits, most significant bit first.
    DeflateStreamBuilder& Code(uint32_t code, uint32_t width);
    DeflateStreamBuilder& AlignToByte();

    DeflateStreamBuilder& StoredBlock(bool last, const std::vector<uint8_t>& bytes);
    DeflateStreamBuilder& FixedBlock(bool last);
    // A dynamic block header with these code lengths, sent through a
    // code-length code that has all 19 symbols (0 to 15 as themselves); the
    // codes of the block that follows are these lengths' canonical codes.
    DeflateStreamBuilder& DynamicBlock(bool last, const std::vector<uint8_t>& litLen, const std::vector<uint8_t>& dist);
    // The code-length code symbol s (0 to 18) of the block header being sent
    // by hand after DynamicCounts.
    DeflateStreamBuilder& DynamicCounts(bool last, uint32_t litLenCount, uint32_t distCount);
    DeflateStreamBuilder& LengthSymbol(uint32_t s);

    // Symbols of the current block's codes (fixed, or the last dynamic ones).
    DeflateStreamBuilder& Literal(uint32_t byte);
    DeflateStreamBuilder& Match(uint32_t length, uint32_t distance);
    DeflateStreamBuilder& LitLenSymbol(uint32_t s);
    DeflateStreamBuilder& DistSymbol(uint32_t s);
    DeflateStreamBuilder& EndOfBlock() { return LitLenSymbol(256); }
    // The four check bytes, after aligning to a byte.
    DeflateStreamBuilder& Trailer(uint32_t adler);

    std::vector<uint8_t> Bytes() const { return bytes_; }

private:
    void UseCodes(const std::vector<uint8_t>& litLen, const std::vector<uint8_t>& dist);

    std::vector<uint8_t> bytes_;
    size_t bitCount_ = 0;
    std::vector<uint8_t> litLenLengths_, distLengths_;
    std::vector<uint32_t> litLenCodes_, distCodes_, precodeCodes_;
};

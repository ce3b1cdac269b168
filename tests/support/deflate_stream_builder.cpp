#include "deflate_stream_builder.h"

namespace {

const uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t DistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,   17,   25,    33,    49,    65,    97,    129,
                               193,  257,  385,  513,  769,  1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t DistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
const uint8_t PrecodeOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
// 16 symbols of 5 bits (a half of the code space) and 2, 3, 3 for the
// repeat symbols: a complete code with every symbol.
const std::vector<uint8_t> PrecodeLengths = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 2, 3, 3};

}  // namespace

std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths) {
    uint32_t countOf[16] = {}, next[16] = {};
    for (uint8_t l : lengths) countOf[l]++;
    countOf[0] = 0;
    uint32_t code = 0;
    for (int len = 1; len < 16; len++) {
        code = (code + countOf[len - 1]) << 1;
        next[len] = code;
    }
    std::vector<uint32_t> codes(lengths.size());
    for (size_t s = 0; s < lengths.size(); s++)
        if (lengths[s] != 0) codes[s] = next[lengths[s]]++;
    return codes;
}

uint32_t Adler32Of(const std::vector<uint8_t>& bytes) {
    uint32_t a = 1, b = 0;
    for (uint8_t x : bytes) {
        a = (a + x) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

DeflateStreamBuilder& DeflateStreamBuilder::Header(uint8_t cmf) {
    uint32_t flg = 0;
    while ((cmf * 256u + flg) % 31 != 0) flg++;
    return RawByte(cmf).RawByte(static_cast<uint8_t>(flg));
}

DeflateStreamBuilder& DeflateStreamBuilder::RawByte(uint8_t b) { return AlignToByte().Bits(b, 8); }

DeflateStreamBuilder& DeflateStreamBuilder::Bits(uint32_t value, uint32_t width) {
    for (uint32_t i = 0; i < width; i++, bitCount_++) {
        if (bitCount_ % 8 == 0) bytes_.push_back(0);
        bytes_.back() = static_cast<uint8_t>(bytes_.back() | (((i < 32 ? value >> i : 0u) & 1) << (bitCount_ % 8)));
    }
    return *this;
}

DeflateStreamBuilder& DeflateStreamBuilder::Code(uint32_t code, uint32_t width) {
    for (uint32_t i = width; i-- > 0;) Bits(code >> i, 1);
    return *this;
}

DeflateStreamBuilder& DeflateStreamBuilder::AlignToByte() {
    bitCount_ = bytes_.size() * 8;
    return *this;
}

DeflateStreamBuilder& DeflateStreamBuilder::StoredBlock(bool last, const std::vector<uint8_t>& bytes) {
    Bits(last ? 1 : 0, 1).Bits(0, 2).AlignToByte();
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    Bits(n, 16).Bits(~n & 0xFFFF, 16);
    for (uint8_t b : bytes) Bits(b, 8);
    return *this;
}

void DeflateStreamBuilder::UseCodes(const std::vector<uint8_t>& litLen, const std::vector<uint8_t>& dist) {
    litLenLengths_ = litLen;
    distLengths_ = dist;
    litLenCodes_ = CanonicalCodes(litLen);
    distCodes_ = CanonicalCodes(dist);
}

DeflateStreamBuilder& DeflateStreamBuilder::FixedBlock(bool last) {
    std::vector<uint8_t> litLen(288), dist(32, 5);
    for (size_t s = 0; s < 288; s++) litLen[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    UseCodes(litLen, dist);
    return Bits(last ? 1 : 0, 1).Bits(1, 2);
}

DeflateStreamBuilder& DeflateStreamBuilder::DynamicCounts(bool last, uint32_t litLenCount, uint32_t distCount) {
    Bits(last ? 1 : 0, 1).Bits(2, 2).Bits(litLenCount - 257, 5).Bits(distCount - 1, 5).Bits(19 - 4, 4);
    for (uint8_t s : PrecodeOrder) Bits(PrecodeLengths[s], 3);
    precodeCodes_ = CanonicalCodes(PrecodeLengths);
    return *this;
}

DeflateStreamBuilder& DeflateStreamBuilder::LengthSymbol(uint32_t s) { return Code(precodeCodes_[s], PrecodeLengths[s]); }

DeflateStreamBuilder& DeflateStreamBuilder::DynamicBlock(bool last, const std::vector<uint8_t>& litLen,
                                                         const std::vector<uint8_t>& dist) {
    DynamicCounts(last, static_cast<uint32_t>(litLen.size()), static_cast<uint32_t>(dist.size()));
    for (uint8_t l : litLen) LengthSymbol(l);
    for (uint8_t l : dist) LengthSymbol(l);
    UseCodes(litLen, dist);
    return *this;
}

DeflateStreamBuilder& DeflateStreamBuilder::LitLenSymbol(uint32_t s) { return Code(litLenCodes_[s], litLenLengths_[s]); }
DeflateStreamBuilder& DeflateStreamBuilder::DistSymbol(uint32_t s) { return Code(distCodes_[s], distLengths_[s]); }
DeflateStreamBuilder& DeflateStreamBuilder::Literal(uint32_t byte) { return LitLenSymbol(byte); }

DeflateStreamBuilder& DeflateStreamBuilder::Match(uint32_t length, uint32_t distance) {
    uint32_t i = 28;
    while (LengthBase[i] > length) i--;
    LitLenSymbol(257 + i).Bits(length - LengthBase[i], LengthExtra[i]);
    uint32_t d = 29;
    while (DistBase[d] > distance) d--;
    return DistSymbol(d).Bits(distance - DistBase[d], DistExtra[d]);
}

DeflateStreamBuilder& DeflateStreamBuilder::Trailer(uint32_t adler) {
    AlignToByte();
    for (int shift = 24; shift >= 0; shift -= 8) Bits(adler >> shift, 8);
    return *this;
}

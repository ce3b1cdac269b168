#include "lzw_reference_decoder.h"

namespace {

struct BitCursor {
    const uint8_t* Data;
    size_t Size;
    size_t Bit = 0;

    bool Take(uint32_t width, uint32_t* code) {
        if (Bit + width > Size * 8) return false;
        uint32_t v = 0;
        for (uint32_t i = 0; i < width; i++, Bit++) v = (v << 1) | ((Data[Bit / 8] >> (7 - Bit % 8)) & 1);
        *code = v;
        return true;
    }
};

}  // namespace

LzwDecoded DecodeLzwStream(const uint8_t* data, size_t size) {
    LzwDecoded out;
    std::vector<std::vector<uint8_t>> table(4096);
    for (uint32_t i = 0; i < 256; i++) table[i] = {static_cast<uint8_t>(i)};
    BitCursor in{data, size};
    uint32_t width = 9;
    uint32_t next = 258;
    int32_t previous = -1;
    uint32_t code = 0;
    while (in.Take(width, &code)) {
        if (code == 256) {
            out.ClearCodes++;
            width = 9;
            next = 258;
            previous = -1;
            continue;
        }
        if (code == 257) {
            out.Ok = true;
            out.Length = (in.Bit + 7) / 8;
            return out;
        }
        if (code > next || (code == next && previous < 0)) return out;
        std::vector<uint8_t> entry;
        if (code < next) {
            entry = table[code];
        } else {
            entry = table[previous];
            entry.push_back(table[previous][0]);
        }
        out.Bytes.insert(out.Bytes.end(), entry.begin(), entry.end());
        if (previous >= 0) {
            if (next > 4093) return out;
            table[next] = table[previous];
            table[next].push_back(entry[0]);
            next++;
            if (next > out.HighestNextCode) out.HighestNextCode = next;
            if (next + 1 == (1u << width) && width < 12) width++;
        }
        previous = static_cast<int32_t>(code);
    }
    return out;
}

namespace {

struct ReferenceEncoder {
    std::vector<uint8_t> Out;
    uint32_t Bits = 0;  // pending bits, right-aligned
    uint32_t BitCount = 0;
    uint32_t Width = 9;
    uint32_t NextCode = 258;
    int32_t Prefix = -1;
    uint16_t FirstChild[4096];
    uint16_t NextSibling[4096];
    uint8_t Suffix[4096];

    void PutCode(uint32_t code, uint32_t width) {
        for (uint32_t i = width; i-- > 0;) {
            Bits = (Bits << 1) | ((code >> i) & 1);
            if (++BitCount == 8) {
                Out.push_back(static_cast<uint8_t>(Bits));
                Bits = 0;
                BitCount = 0;
            }
        }
    }
    void ResetTable() {
        for (uint16_t& f : FirstChild) f = 0xFFFF;
    }
    void Grow() {
        NextCode++;
        if (NextCode == (1u << Width)) Width++;
    }
    void Take(uint8_t c) {
        if (Prefix < 0) {
            Prefix = c;
            return;
        }
        for (uint32_t code = FirstChild[Prefix]; code != 0xFFFF; code = NextSibling[code]) {
            if (Suffix[code] == c) {
                Prefix = static_cast<int32_t>(code);
                return;
            }
        }
        PutCode(static_cast<uint32_t>(Prefix), Width);
        Suffix[NextCode] = c;
        NextSibling[NextCode] = FirstChild[Prefix];
        FirstChild[Prefix] = static_cast<uint16_t>(NextCode);
        Grow();
        if (NextCode == 4094) {
            PutCode(256, Width);
            Width = 9;
            NextCode = 258;
            ResetTable();
        }
        Prefix = c;
    }
    void Compress(const std::vector<uint8_t>& bytes, bool finish) {
        if (!bytes.empty() && Prefix < 0) {
            Width = 9;
            NextCode = 258;
            PutCode(256, 9);
            ResetTable();
        }
        for (uint8_t c : bytes) Take(c);
        if (!finish) return;
        if (Prefix >= 0) {
            PutCode(static_cast<uint32_t>(Prefix), Width);
            Grow();
        }
        PutCode(257, Width);
        if (BitCount != 0) PutCode(0, 8 - BitCount);
        Width = 9;
        Prefix = -1;
        NextCode = 258;
    }
};

}  // namespace

std::vector<uint8_t> ReferenceLzwEncode(const std::vector<std::vector<uint8_t>>& pieces, bool finishEach) {
    ReferenceEncoder e;
    for (const std::vector<uint8_t>& piece : pieces) e.Compress(piece, finishEach);
    if (!finishEach) e.Compress({}, true);
    return e.Out;
}

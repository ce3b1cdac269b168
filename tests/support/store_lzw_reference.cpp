#include "store_lzw_reference.h"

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

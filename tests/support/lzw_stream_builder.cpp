#include "lzw_stream_builder.h"

#include <map>
#include <utility>

LzwStreamBuilder& LzwStreamBuilder::Code(uint32_t code) {
    Bits(code, width_);
    Follow(code);
    return *this;
}

LzwStreamBuilder& LzwStreamBuilder::Codes(std::initializer_list<uint32_t> codes) {
    for (uint32_t code : codes) Code(code);
    return *this;
}

LzwStreamBuilder& LzwStreamBuilder::Repeat(uint32_t code, uint32_t n) {
    for (uint32_t i = 0; i < n; i++) Code(code);
    return *this;
}

LzwStreamBuilder& LzwStreamBuilder::Bits(uint32_t value, uint32_t width) {
    for (uint32_t i = width; i-- > 0;) {
        if (bitCount_ % 8 == 0) bytes_.push_back(0);
        if ((value >> i) & 1) bytes_.back() = static_cast<uint8_t>(bytes_.back() | (0x80 >> (bitCount_ % 8)));
        bitCount_++;
    }
    return *this;
}

void LzwStreamBuilder::Follow(uint32_t code) {
    if (code == LzwClearCode || code == LzwEndCode) {
        width_ = 9;
        nextCode_ = 258;
        hasPrevious_ = false;
    } else if (code >= 4096) {
        // The decoder stops here; nothing to follow.
    } else if (!hasPrevious_) {
        hasPrevious_ = true;
    } else {
        nextCode_++;
        if (nextCode_ + 1 == (1u << width_) && width_ < 12) width_++;
    }
}

namespace {

// The encoder's side of the table: strings as (prefix code, last byte).
struct EncoderTable {
    std::map<std::pair<uint32_t, uint8_t>, uint32_t> Codes;
    uint32_t Next = 258;
    uint32_t Width = 9;

    void Clear() {
        Codes.clear();
        Next = 258;
        Width = 9;
    }
    // Counts an entry; the width grows once the next code no longer fits.
    void Count() {
        Next++;
        if (Next == (1u << Width) && Width < 12) Width++;
    }
};

}  // namespace

std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& data) {
    LzwStreamBuilder out;
    EncoderTable table;
    out.Bits(LzwClearCode, table.Width);
    if (data.empty()) {
        out.Bits(LzwEndCode, table.Width);
        return out.Bytes();
    }
    uint32_t string = data[0];
    for (size_t i = 1; i < data.size(); i++) {
        auto key = std::make_pair(string, data[i]);
        auto found = table.Codes.find(key);
        if (found != table.Codes.end()) {
            string = found->second;
            continue;
        }
        out.Bits(string, table.Width);
        table.Codes[key] = table.Next;
        table.Count();
        if (table.Next == 4094) {
            out.Bits(LzwClearCode, table.Width);
            table.Clear();
        }
        string = data[i];
    }
    out.Bits(string, table.Width);
    // The decoder adds an entry for the last code too, and may widen before
    // it reads End-of-Information.
    table.Count();
    out.Bits(LzwEndCode, table.Width);
    return out.Bytes();
}

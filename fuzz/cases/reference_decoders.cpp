#include "reference_decoders.h"

#include <algorithm>
#include <cstddef>

namespace {

// The bytes of one strip; End stops it where LZW End-of-Information stands.
class ModelStream {
public:
    explicit ModelStream(const ModelStrip& strip) : strip_(strip) {}

    bool NextByte(uint8_t* byte, uint8_t* status) {
        if (ended_ || at_ >= strip_.Bytes.size()) {
            *status = strip_.ShortAfter && !ended_ ? 2 : 6;
            return false;
        }
        *byte = strip_.Bytes[at_++];
        return true;
    }

    void End() {
        ended_ = true;
        bitCount_ = 0;
    }

    // n bits, first bit highest, through a pending byte as the reader takes them.
    bool Bits(uint32_t n, uint32_t* value, uint8_t* status) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < n; i++) {
            if (bitCount_ == 0) {
                if (!NextByte(&pending_, status)) return false;
                bitCount_ = 8;
            }
            v = v << 1 | ((pending_ >> 7) & 1);
            pending_ = static_cast<uint8_t>(pending_ << 1);
            bitCount_--;
        }
        *value = v;
        return true;
    }

    // n bits, first bit lowest: the codes of old-style LZW.
    bool LowBits(uint32_t n, uint32_t* value, uint8_t* status) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < n; i++) {
            if (bitCount_ == 0) {
                if (!NextByte(&pending_, status)) return false;
                bitCount_ = 8;
            }
            v |= static_cast<uint32_t>(pending_ & 1) << i;
            pending_ = static_cast<uint8_t>(pending_ >> 1);
            bitCount_--;
        }
        *value = v;
        return true;
    }

private:
    const ModelStrip& strip_;
    size_t at_ = 0;
    bool ended_ = false;
    uint8_t pending_ = 0;
    uint32_t bitCount_ = 0;
};

constexpr uint32_t NoCode = 0xFFFF;
constexpr uint32_t FirstCode = 258;
constexpr uint32_t StackTop = 3840;

struct ModelEntry {
    uint16_t Prefix;
    uint8_t Suffix;
};

struct LzwModel {
    ModelEntry Table[4096];
    uint32_t Width = 9;
    uint32_t Next = 258;
    uint32_t Previous = NoCode;
    // Old-style: the width grows one code later, when Next reaches 2^Width;
    // and strings of any length (its stack holds a whole table's).
    bool Old = false;

    void Clear() {
        Width = 9;
        Next = 258;
        Previous = NoCode;
    }

    // The string of code (a table code) gathered from p, or false when the
    // prefix chain is longer than the decoder's stack allows.
    bool Chain(uint32_t p, std::vector<uint8_t>* text) const {
        text->clear();
        uint32_t links = 0;
        while (p >= FirstCode) {
            if (++links >= (Old ? 4096 : StackTop)) return false;
            text->push_back(Table[p].Suffix);
            p = Table[p].Prefix;
        }
        text->push_back(static_cast<uint8_t>(p));
        std::reverse(text->begin(), text->end());
        return true;
    }

    // Decodes one code that is neither Clear nor End; false at status 7: a
    // code with no string in the table, or one that a full table has no
    // room for.
    bool Code(uint32_t code, std::vector<uint8_t>* out) {
        if (code > Next) return false;
        if (Previous == NoCode) {
            if (code >= FirstCode) return false;
            out->push_back(static_cast<uint8_t>(code));
            Previous = code;
            return true;
        }
        if (Next >= 4096) return false;
        std::vector<uint8_t> text;
        if (code >= FirstCode) {
            if (!Chain(code < Next ? Table[code].Prefix : Previous, &text)) return false;
        } else {
            text.push_back(static_cast<uint8_t>(code));
        }
        Table[Next] = ModelEntry{static_cast<uint16_t>(Previous), text[0]};
        Next++;
        if ((Old ? Next : Next + 1) == 1u << Width && Width < 12) Width++;
        if (code >= FirstCode) text.push_back(Table[code].Suffix);
        out->insert(out->end(), text.begin(), text.end());
        Previous = code;
        return true;
    }
};

}  // namespace

ModelStrip LoadModelStrip(const std::vector<uint8_t>& file, uint32_t offset, uint32_t count) {
    ModelStrip strip;
    uint64_t end = static_cast<uint64_t>(offset) + count;
    strip.ShortAfter = end > file.size();
    if (offset < file.size()) {
        uint64_t last = std::min<uint64_t>(end, file.size());
        strip.Bytes.assign(file.begin() + static_cast<ptrdiff_t>(offset), file.begin() + static_cast<ptrdiff_t>(last));
    }
    return strip;
}

ModelOutput ModelRaw(const ModelStrip& strip) {
    ModelOutput out;
    ModelStream stream(strip);
    uint8_t byte = 0;
    while (stream.NextByte(&byte, &out.Status)) out.Bytes.push_back(byte);
    return out;
}

ModelOutput ModelPackBits(const ModelStrip& strip) {
    ModelOutput out;
    ModelStream s(strip);
    uint8_t h = 0, b = 0;
    while (s.NextByte(&h, &out.Status)) {
        if (h < 128) {
            for (uint32_t i = 0; i <= h; i++) {
                if (!s.NextByte(&b, &out.Status)) return out;
                out.Bytes.push_back(b);
            }
        } else if (h > 128) {
            if (!s.NextByte(&b, &out.Status)) return out;
            out.Bytes.insert(out.Bytes.end(), 257u - h, b);
        }
    }
    return out;
}

namespace {

ModelOutput ModelLzwOf(const ModelStrip& strip, bool old) {
    ModelOutput out;
    ModelStream s(strip);
    static LzwModel m;  // 16 KiB: kept off the stack
    m.Clear();
    m.Old = old;
    uint32_t code = 0;
    while (old ? s.LowBits(m.Width, &code, &out.Status) : s.Bits(m.Width, &code, &out.Status)) {
        if (code == 256) {
            m.Clear();
        } else if (code == 257) {
            s.End();
        } else if (!m.Code(code, &out.Bytes)) {
            out.Status = 7;
            return out;
        }
    }
    return out;
}

}  // namespace

ModelOutput ModelLzw(const ModelStrip& strip) { return ModelLzwOf(strip, false); }

ModelOutput ModelOldLzw(const ModelStrip& strip) { return ModelLzwOf(strip, true); }

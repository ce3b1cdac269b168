#include "reference_decoders.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr uint32_t PieceSize = 3840;

// Bytes of the strips in order; Skip drops the rest of the strip that the
// last byte came from (LZW End-of-Information).
class ModelStream {
public:
    explicit ModelStream(const std::vector<ModelStrip>& strips) : strips_(strips) {}

    bool NextByte(uint8_t* byte, uint8_t* status) {
        while (strip_ < strips_.size() && at_ >= strips_[strip_].Bytes.size()) {
            if (strips_[strip_].ShortAfter) {
                *status = 2;
                return false;
            }
            strip_++;
            at_ = 0;
        }
        if (strip_ >= strips_.size()) {
            *status = 6;
            return false;
        }
        *byte = strips_[strip_].Bytes[at_++];
        lastStrip_ = strip_;
        return true;
    }

    void SkipRestOfStrip() {
        strip_ = lastStrip_ + 1;
        at_ = 0;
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

private:
    const std::vector<ModelStrip>& strips_;
    size_t strip_ = 0;
    size_t at_ = 0;
    size_t lastStrip_ = 0;
    uint8_t pending_ = 0;
    uint32_t bitCount_ = 0;
};

struct ModelEntry {
    uint16_t Prefix;
    uint8_t Suffix;
};

struct LzwModel {
    ModelEntry Table[4096];
    uint32_t Width = 9;
    uint32_t Next = 258;
    uint32_t Previous = LzwNoCode;

    void Clear() {
        Width = 9;
        Next = 258;
        Previous = LzwNoCode;
    }

    // The string of code (a table code) gathered from p, or false when the
    // prefix chain is longer than the decoder's stack allows.
    bool Chain(uint32_t p, std::vector<uint8_t>* text) const {
        text->clear();
        uint32_t links = 0;
        while (p >= LzwFirstCode) {
            if (++links >= LzwStackTop) return false;
            text->push_back(Table[p].Suffix);
            p = Table[p].Prefix;
        }
        text->push_back(static_cast<uint8_t>(p));
        std::reverse(text->begin(), text->end());
        return true;
    }

    // Decodes one code that is neither Clear nor End; false at status 7.
    bool Code(uint32_t code, std::vector<uint8_t>* out) {
        if (code >= 4096) return false;
        if (Previous == LzwNoCode) {
            out->push_back(static_cast<uint8_t>(code));
            Previous = code;
            return true;
        }
        std::vector<uint8_t> text;
        if (code >= LzwFirstCode) {
            if (!Chain(code < Next ? Table[code].Prefix : Previous, &text)) return false;
        } else {
            text.push_back(static_cast<uint8_t>(code));
        }
        Table[Next] = ModelEntry{static_cast<uint16_t>(Previous), text[0]};
        Next++;
        if (Next >= 4096) return false;
        if (Next + 1 == 1u << Width) Width++;
        if (code >= LzwFirstCode) text.push_back(Table[code].Suffix);
        out->insert(out->end(), text.begin(), text.end());
        Previous = code;
        return true;
    }
};

}  // namespace

ModelStrip LoadModelStrip(const std::vector<uint8_t>& file, uint32_t offset, uint32_t count) {
    ModelStrip strip;
    uint64_t at = offset;
    uint64_t left = count;
    while (left > 0) {
        uint64_t piece = left > PieceSize ? PieceSize : left;
        if (at + piece > file.size()) {
            strip.ShortAfter = true;
            break;
        }
        strip.Bytes.insert(strip.Bytes.end(), file.begin() + static_cast<ptrdiff_t>(at),
                           file.begin() + static_cast<ptrdiff_t>(at + piece));
        at += piece;
        left -= piece;
    }
    return strip;
}

ModelOutput ModelRaw(const std::vector<ModelStrip>& strips) {
    ModelOutput out;
    ModelStream stream(strips);
    uint8_t byte = 0;
    while (stream.NextByte(&byte, &out.Status)) out.Bytes.push_back(byte);
    return out;
}

ModelOutput ModelPackBits(const std::vector<ModelStrip>& strips) {
    ModelOutput out;
    ModelStream s(strips);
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

ModelOutput ModelLzw(const std::vector<ModelStrip>& strips, const LzwDecoderRecord& decoder) {
    ModelOutput out;
    ModelStream s(strips);
    static LzwModel m;  // 16 KiB: kept off the stack
    for (uint32_t c = 0; c < 4096; c++) m.Table[c] = ModelEntry{decoder.Prefix[c], LzwSuffix(decoder.Table[c])};
    m.Clear();
    uint32_t code = 0;
    while (s.Bits(m.Width, &code, &out.Status)) {
        if (code == LzwClear) {
            m.Clear();
        } else if (code == LzwEnd) {
            m.Clear();
            s.SkipRestOfStrip();
        } else if (!m.Code(code, &out.Bytes)) {
            out.Status = 7;
            return out;
        }
    }
    return out;
}

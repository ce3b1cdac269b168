#include "old_lzw_encoder.h"

#include <cstddef>
#include <map>
#include <utility>

namespace {

struct BitPacker {
    std::vector<uint8_t> Out;
    uint32_t Bits = 0;
    uint32_t Count = 0;
    void Put(uint32_t code, uint32_t width) {
        Bits |= code << Count;
        Count += width;
        while (Count >= 8) {
            Out.push_back(static_cast<uint8_t>(Bits));
            Bits >>= 8;
            Count -= 8;
        }
    }
    void Flush() {
        if (Count > 0) Out.push_back(static_cast<uint8_t>(Bits));
    }
};

}  // namespace

std::vector<uint8_t> OldLzwEncode(const std::vector<uint8_t>& data) {
    BitPacker out;
    std::map<std::pair<uint32_t, uint8_t>, uint32_t> table;
    // The decoder adds an entry for every code but the first after a Clear,
    // and reads each code at the width its own next free code gives.
    uint32_t next = 258;
    uint32_t width = 9;
    bool first = true;
    auto widthAfterAdd = [&]() {
        if (next == (1u << width) && width < 12) width++;
    };
    out.Put(256, width);
    size_t i = 0;
    while (i < data.size()) {
        uint32_t code = data[i++];
        while (i < data.size()) {
            auto found = table.find(std::make_pair(code, data[i]));
            if (found == table.end()) break;
            code = found->second;
            i++;
        }
        out.Put(code, width);
        if (!first) {
            next++;
            widthAfterAdd();
        }
        first = false;
        // The entry the decoder makes as it reads the next code is `next`.
        if (i < data.size()) table[std::make_pair(code, data[i])] = next;
        if (next >= 4093) {
            out.Put(256, width);
            table.clear();
            next = 258;
            width = 9;
            first = true;
        }
    }
    out.Put(257, width);
    out.Flush();
    return out.Out;
}

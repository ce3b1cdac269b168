#include "packbits_encoder.h"

#include <cstddef>

namespace {

// Length of the run of equal bytes at i, at most 128.
size_t RunAt(const std::vector<uint8_t>& data, size_t i) {
    size_t n = 1;
    while (i + n < data.size() && n < 128 && data[i + n] == data[i]) n++;
    return n;
}

}  // namespace

std::vector<uint8_t> PackBitsEncode(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < data.size()) {
        size_t run = RunAt(data, i);
        if (run >= 3) {
            out.push_back(static_cast<uint8_t>(257 - run));
            out.push_back(data[i]);
            i += run;
            continue;
        }
        size_t end = i;
        while (end < data.size() && end - i < 128 && RunAt(data, end) < 3) end++;
        out.push_back(static_cast<uint8_t>(end - i - 1));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                   data.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
    }
    return out;
}

// The window is a ring of the last 32 KiB of output: WindowNext is where
// the next byte goes, and the WindowHave bytes before it (wrapping) are the
// output that precedes the current call's unfolded output.
#include <cstring>

#include "read/adler32.h"
#include "read/inflate_steps.h"

namespace {

constexpr uint32_t WindowMask = InflateWindowSize - 1;

}  // namespace

void CopyMatchFromHistory(InflateRecord& r, InflateCursor& c, uint32_t dist, uint32_t len) {
    const size_t unfolded = UnfoldedBytes(c);
    if (dist > unfolded) {
        const uint32_t back = dist - static_cast<uint32_t>(unfolded);
        const uint32_t from = (r.WindowNext - back) & WindowMask;
        const uint32_t n = len < back ? len : back;
        for (uint32_t i = 0; i < n; i++) *c.Out++ = r.Window[(from + i) & WindowMask];
        len -= n;
    }
    // What is left starts within this call's output, and may overlap itself.
    const uint8_t* src = c.Out - dist;
    if (dist >= len) {
        std::memcpy(c.Out, src, len);
        c.Out += len;
        return;
    }
    for (uint32_t i = 0; i < len; i++) *c.Out++ = src[i];
}

void FoldOutput(InflateRecord& r, InflateCursor& c) {
    const size_t n = UnfoldedBytes(c);
    if (n == 0) return;
    r.Adler = UpdateAdler32(r.Adler, c.Unfolded, n);
    if (n >= InflateWindowSize) {
        std::memcpy(r.Window, c.Out - InflateWindowSize, InflateWindowSize);
        r.WindowNext = 0;
        r.WindowHave = InflateWindowSize;
    } else {
        const uint32_t count = static_cast<uint32_t>(n);
        const uint32_t first = count < InflateWindowSize - r.WindowNext ? count : InflateWindowSize - r.WindowNext;
        std::memcpy(r.Window + r.WindowNext, c.Unfolded, first);
        std::memcpy(r.Window, c.Unfolded + first, count - first);
        r.WindowNext = (r.WindowNext + count) & WindowMask;
        r.WindowHave = r.WindowHave + count < InflateWindowSize ? r.WindowHave + count : InflateWindowSize;
    }
    c.Unfolded = c.Out;
}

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
        // The window is apart from the output, so whole pieces copy at once:
        // up to the ring's end, then from its start.
        const uint32_t first = n < InflateWindowSize - from ? n : InflateWindowSize - from;
        std::memcpy(c.Out, r.Window + from, first);
        std::memcpy(c.Out + first, r.Window, n - first);
        c.Out += n;
        len -= n;
    }
    // What is left starts within this call's output, and may overlap itself:
    // the bytes from src on repeat with the distance's period, so each copy
    // may take all of them written so far, twice as many as the copy before.
    const uint8_t* const src = c.Out - dist;
    while (len > 0) {
        const uint32_t have = static_cast<uint32_t>(c.Out - src);
        const uint32_t n = len < have ? len : have;
        std::memcpy(c.Out, src, n);
        c.Out += n;
        len -= n;
    }
}

void FoldChecksum(InflateRecord& r, InflateCursor& c) {
    r.Adler = UpdateAdler32(r.Adler, c.Unfolded, UnfoldedBytes(c));
    c.Unfolded = c.Out;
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

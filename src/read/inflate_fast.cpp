// The inflater's hot loop, for compressed blocks while at least FastInput
// bytes of input and FastOutput bytes of output room remain.
//
// The bit buffer is a machine word (64 bits, or 32 in a 32-bit build),
// refilled without a branch: the next word of input is ORed in above the
// bits held, the input advances by the whole bytes that fit, and the count
// becomes at least WordBits - 8. The bits above the count are then the
// input's own next bits (or zero after a shift), so ORing the same bytes in
// again at the next refill changes nothing. On leaving, the whole bytes
// held beyond the count are given back to the input.
//
// After a refill a 64-bit buffer holds at least 56 bits: two literals of
// the root level (10 bits each) and then any literal/length code with its
// extra bits (20), then after another refill a distance code with its extra
// bits (28). A 32-bit buffer (24 bits) takes up to two such literals, then
// refills before any other code, before a distance code and before its
// extra bits.
//
// A match within this call's output is copied in 8-byte words, which may
// write up to 7 bytes past its end (inside the room checked); a distance
// below 8 first writes bytes one at a time until the copy can read from a
// multiple of the distance of at least 8, which repeats the same bytes.
#include <cstring>

#include "read/inflate_steps.h"
#include "vortiff.h"

namespace {

using BitWord = size_t;
constexpr uint32_t WordBits = sizeof(BitWord) * 8;
constexpr bool WideWord = WordBits >= 64;
constexpr uint32_t RefillTo = WordBits - 8;

// The refills of one turn of the loop (two, or three in a 32-bit build):
// each reads a word from where the last one left the input, at most a word
// less one byte on.
constexpr size_t RefillsPerTurn = WideWord ? 2 : 4;
constexpr size_t FastInput = RefillsPerTurn * (sizeof(BitWord) - 1);
// Two literals and the longest match, with the words' overrun.
constexpr size_t FastOutput = 2 + 258 + 8 + 8;

inline BitWord LoadWord(const uint8_t* p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    BitWord w;
    std::memcpy(&w, p, sizeof w);
    return w;
#else
    BitWord w = 0;
    for (uint32_t i = 0; i < sizeof w; i++) w |= static_cast<BitWord>(p[i]) << (8 * i);
    return w;
#endif
}

struct FastBits {
    BitWord Bits;
    uint32_t Count;
    const uint8_t* In;
};

inline void Refill(FastBits& b) {
    b.Bits |= LoadWord(b.In) << b.Count;
    b.In += (WordBits - 1 - b.Count) >> 3;
    b.Count |= RefillTo;
}

inline void Drop(FastBits& b, uint32_t n) {
    b.Bits >>= n;
    b.Count -= n;
}

inline uint32_t Low(const FastBits& b, uint32_t n) { return static_cast<uint32_t>(b.Bits) & ((1u << n) - 1); }

// The entry of the next code, sub-table resolved; the code's bits dropped.
inline uint32_t DecodeEntry(FastBits& b, const uint32_t* table, uint32_t rootBits, uint32_t e) {
    if (e & EntryLink) {
        Drop(b, rootBits);
        e = table[EntryValue(e) + Low(b, EntryExtra(e))];
    }
    Drop(b, EntryBits(e));
    return e;
}

inline void Copy8(uint8_t* dst, const uint8_t* src) {
    uint64_t v;
    std::memcpy(&v, src, 8);
    std::memcpy(dst, &v, 8);
}

// A match of len bytes at distance dist, all of it in this call's output.
inline uint8_t* CopyNear(uint8_t* out, uint32_t dist, uint32_t len) {
    uint8_t* const end = out + len;
    const uint8_t* src = out - dist;
    if (dist >= 8) {
        do {
            Copy8(out, src);
            out += 8;
            src += 8;
        } while (out < end);
        return end;
    }
    if (dist == 1) {
        uint64_t v = src[0] * 0x0101010101010101ull;
        do {
            std::memcpy(out, &v, 8);
            out += 8;
        } while (out < end);
        return end;
    }
    const uint32_t period = dist * ((8 + dist - 1) / dist);
    uint8_t* const wordsFrom = out + (period - dist);
    while (out < wordsFrom && out < end) *out++ = *src++;
    src = out - period;
    while (out < end) {
        Copy8(out, src);
        out += 8;
        src += 8;
    }
    return end;
}

}  // namespace

void InflateFast(InflateRecord& r, InflateCursor& c) {
    if (r.BitCount > RefillTo) return;
    FastBits b{static_cast<BitWord>(r.Bits), r.BitCount, c.In};
    uint8_t* out = c.Out;
    const uint8_t* const inLimit = InputLeft(c) >= FastInput ? c.InEnd - FastInput : c.In;
    uint8_t* const outLimit = OutputLeft(c) >= FastOutput ? c.OutEnd - FastOutput : c.Out;
    const uint32_t* const lit = LitLenTableOf(r);
    const uint32_t* const dists = DistTableOf(r);
    // Kept in locals: every byte stored through out might alias the record.
    const uint8_t* const unfolded = c.Unfolded;
    const size_t windowHave = r.WindowHave;
    constexpr uint32_t litMask = (1u << LitLenRootBits) - 1;
    constexpr uint32_t distMask = (1u << DistRootBits) - 1;
    while (b.In < inLimit && out < outLimit) {
        Refill(b);
        uint32_t e = lit[b.Bits & litMask];
        if (e & EntryLiteral) {
            Drop(b, EntryBits(e));
            *out++ = static_cast<uint8_t>(EntryValue(e));
            e = lit[b.Bits & litMask];
            if (e & EntryLiteral) {
                Drop(b, EntryBits(e));
                *out++ = static_cast<uint8_t>(EntryValue(e));
                if (!WideWord) continue;
                e = lit[b.Bits & litMask];
            }
            // The low bits the entry was found by stay as they are.
            if (!WideWord) Refill(b);
        }
        e = DecodeEntry(b, lit, LitLenRootBits, e);
        if (e & EntryLiteral) {
            *out++ = static_cast<uint8_t>(EntryValue(e));
            continue;
        }
        if (e & EntrySpecial) {
            if (EntryValue(e) == 0) {
                r.Mode = ModeAfterBlock(r);
            } else {
                r.Mode = ModeFailed;
                r.Status = StatusBadCodeStream;
            }
            break;
        }
        const uint32_t length = EntryValue(e) + Low(b, EntryExtra(e));
        Drop(b, EntryExtra(e));
        Refill(b);
        e = DecodeEntry(b, dists, DistRootBits, dists[b.Bits & distMask]);
        if (!WideWord) Refill(b);
        const uint32_t dist = EntryValue(e) + Low(b, EntryExtra(e));
        Drop(b, EntryExtra(e));
        // An invalid distance code must stop the block before its match
        // writes anything, as in the careful path.
        const size_t near = static_cast<size_t>(out - unfolded);
        if (dist <= near && !(e & EntrySpecial)) {
            out = CopyNear(out, dist, length);
            continue;
        }
        if ((e & EntrySpecial) || dist > near + windowHave) {
            r.Mode = ModeFailed;
            r.Status = StatusBadCodeStream;
            break;
        }
        c.Out = out;
        CopyMatchFromHistory(r, c, dist, length);
        out = c.Out;
    }
    c.Out = out;
    // Whole bytes held beyond the count go back to this call's input.
    size_t back = b.Count >> 3;
    const size_t taken = static_cast<size_t>(b.In - c.InBegin);
    if (back > taken) back = taken;
    c.In = b.In - back;
    b.Count -= static_cast<uint32_t>(8 * back);
    r.Bits = b.Count == 0 ? 0 : static_cast<uint64_t>(b.Bits & (~BitWord{0} >> (WordBits - b.Count)));
    r.BitCount = b.Count;
}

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
// In a 64-bit build the entry of the next literal/length code is looked up
// as soon as the bits before it are dropped, before the symbol in hand is
// written or its match copied, so that the look-up does not wait for them;
// a look-up needs only the root's bits at hand, since the refill that
// follows leaves the low bits as they are. A 32-bit build looks up at each
// turn's start, after its refill. A length or distance entry's bits include
// its extra bits, so one shift takes both and the extra value is the
// dropped bits above the code's own.
//
// After a refill a 64-bit buffer holds at least 56 bits: three literals of
// the root level (10 bits each) with the next look-up, or two and then any
// literal/length code with its extra bits (20); then after another refill
// a distance code with its extra bits (28) and the next look-up. A 32-bit
// buffer (24 bits) takes up to two such literals, or one and, after a
// refill, a length code with its extra bits; it refills before a distance
// code and within one that needs a sub-table.
//
// A match within this call's output is copied in 16-byte pieces where its
// distance allows (in a 64-bit build), otherwise 8-byte words, which may
// write up to 15 bytes past its end (inside the room checked); a distance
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

// The refills of one turn of the loop (two, or four in a 32-bit build):
// each reads a word from where the last one left the input, at most a word
// less one byte on.
constexpr size_t RefillsPerTurn = WideWord ? 2 : 4;
constexpr size_t FastInput = RefillsPerTurn * (sizeof(BitWord) - 1);
// Two literals and the longest match, with the copy's overrun.
constexpr size_t FastOutput = 2 + 258 + 16;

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

// Only the low bits of Count (below WordBits) are the count: a whole entry
// is subtracted from it, whose bits above its bit count (at most 21, in its
// low six bits) are a multiple of 64, and a shift by the entry masked to
// the word's shift range is its bit count, a mask the processor's shifts
// apply themselves; so no bit count is masked out of an entry first.
struct FastBits {
    BitWord Bits;
    uint32_t Count;
    const uint8_t* In;
};

constexpr uint32_t CountMask = WordBits - 1;

inline void Refill(FastBits& b) {
    b.Bits |= LoadWord(b.In) << (b.Count & CountMask);
    b.In += (~b.Count & CountMask) >> 3;
    b.Count |= RefillTo;
}

inline void Drop(FastBits& b, uint32_t n) {
    b.Bits >>= n;
    b.Count -= n;
}

// Drops the bits an entry takes: its bit count, in its low bits.
inline void DropEntry(FastBits& b, uint32_t e) {
    b.Bits >>= e & CountMask;
    b.Count -= e;
}

inline uint32_t Low(const FastBits& b, uint32_t n) { return static_cast<uint32_t>(b.Bits) & ((1u << n) - 1); }

// Takes the bits of an entry's code and its extra bits; returns the value
// with the extra bits added.
inline uint32_t TakeEntry(FastBits& b, uint32_t e) {
    const uint32_t saved = static_cast<uint32_t>(b.Bits);
    const uint32_t n = EntryBits(e);
    DropEntry(b, e);
    return EntryValue(e) + ((saved & ((1u << n) - 1)) >> EntryCodeBits(e));
}

inline void Copy8(uint8_t* dst, const uint8_t* src) {
    uint64_t v;
    std::memcpy(&v, src, 8);
    std::memcpy(dst, &v, 8);
}

inline void Copy16(uint8_t* dst, const uint8_t* src) {
    uint8_t v[16];
    std::memcpy(v, src, 16);
    std::memcpy(dst, v, 16);
}

// len bytes from src, which lies at least a piece before out or apart from
// it: 16-byte pieces in a 64-bit build, 8-byte words in a 32-bit one, whose
// baseline has no 16-byte register (its 16-byte copies measured slower).
inline uint8_t* CopyPieces(uint8_t* out, const uint8_t* src, uint32_t len) {
    uint8_t* const end = out + len;
    do {
        if (WideWord) {
            Copy16(out, src);
            out += 16;
            src += 16;
        } else {
            Copy8(out, src);
            out += 8;
            src += 8;
        }
    } while (out < end);
    return end;
}

// A match of len bytes at distance dist, all of it in this call's output.
inline uint8_t* CopyNear(uint8_t* out, uint32_t dist, uint32_t len) {
    uint8_t* const end = out + len;
    const uint8_t* src = out - dist;
    if (WideWord && dist >= 16) return CopyPieces(out, src, len);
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
    // The least multiple of dist that is at least 8, from a table: a
    // division here would cost more than the bytes it serves.
    constexpr uint8_t periodOf[8] = {0, 8, 8, 9, 8, 10, 12, 14};
    const uint32_t period = periodOf[dist];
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
    if (b.In >= inLimit || out >= outLimit) return;
    const uint32_t* const lit = LitLenTableOf(r);
    const uint32_t* const dists = DistTableOf(r);
    // Kept in locals: every byte stored through out might alias the record.
    const uint8_t* const unfolded = c.Unfolded;
    const size_t windowHave = r.WindowHave;
    const size_t windowNext = r.WindowNext;
    const uint8_t* const window = r.Window;
    constexpr uint32_t litMask = (1u << LitLenRootBits) - 1;
    constexpr uint32_t distMask = (1u << DistRootBits) - 1;
    Refill(b);
    uint32_t e = lit[b.Bits & litMask];
    while (b.In < inLimit && out < outLimit) {
        Refill(b);
        // A 32-bit buffer looks up at each turn's start instead: a refill
        // between a symbol and the next look-up would lengthen the chain
        // from one look-up to the next.
        if (!WideWord) e = lit[b.Bits & litMask];
        if (e & EntryLiteral) {
            DropEntry(b, e);
            *out++ = static_cast<uint8_t>(EntryValue(e));
            e = lit[b.Bits & litMask];
            if (e & EntryLiteral) {
                DropEntry(b, e);
                *out++ = static_cast<uint8_t>(EntryValue(e));
                if (!WideWord) continue;
                e = lit[b.Bits & litMask];
                if (e & EntryLiteral) {
                    DropEntry(b, e);
                    *out++ = static_cast<uint8_t>(EntryValue(e));
                    e = lit[b.Bits & litMask];
                    continue;
                }
            }
            // The entry in hand stays valid: a refill keeps the low bits.
            if (!WideWord) Refill(b);
        }
        // One test keeps the common length code off both rare paths.
        if (e & (EntryLink | EntrySpecial)) {
            if (e & EntryLink) {
                Drop(b, LitLenRootBits);
                e = lit[EntryValue(e) + Low(b, EntrySubBits(e))];
                if (e & EntryLiteral) {
                    DropEntry(b, e);
                    *out++ = static_cast<uint8_t>(EntryValue(e));
                    if (WideWord) e = lit[b.Bits & litMask];
                    continue;
                }
            }
            if (e & EntrySpecial) {
                DropEntry(b, e);
                if (EntryValue(e) == 0) {
                    r.Mode = ModeAfterBlock(r);
                } else {
                    r.Mode = ModeFailed;
                    r.Status = StatusBadCodeStream;
                }
                break;
            }
        }
        const uint32_t length = TakeEntry(b, e);
        // A 64-bit buffer still holds the distance code's root bits, so the
        // look-up need not wait for the refill.
        if (!WideWord) Refill(b);
        uint32_t d = dists[b.Bits & distMask];
        if (WideWord) Refill(b);
        if (d & EntryLink) {
            Drop(b, DistRootBits);
            if (!WideWord) Refill(b);
            d = dists[EntryValue(d) + Low(b, EntrySubBits(d))];
        }
        const bool badCode = (d & EntrySpecial) != 0;
        const uint32_t dist = TakeEntry(b, d);
        if (WideWord) e = lit[b.Bits & litMask];
        // An invalid distance code must stop the block before its match
        // writes anything, as in the careful path.
        const size_t near = static_cast<size_t>(out - unfolded);
        if (dist <= near && !badCode) {
            out = CopyNear(out, dist, length);
            continue;
        }
        if (badCode || dist > near + windowHave) {
            r.Mode = ModeFailed;
            r.Status = StatusBadCodeStream;
            break;
        }
        // A match wholly inside the window, away from the ring's end, is
        // copied here in pieces, which stay inside the window.
        const size_t back = dist - near;
        const size_t from = (windowNext - back) & (InflateWindowSize - 1);
        if (length <= back && from + length + 15 < InflateWindowSize) {
            out = CopyPieces(out, window + from, length);
            continue;
        }
        c.Out = out;
        CopyMatchFromHistory(r, c, dist, length);
        out = c.Out;
    }
    c.Out = out;
    // Whole bytes held beyond the count go back to this call's input.
    b.Count &= CountMask;
    size_t back = b.Count >> 3;
    const size_t taken = static_cast<size_t>(b.In - c.InBegin);
    if (back > taken) back = taken;
    c.In = b.In - back;
    b.Count -= static_cast<uint32_t>(8 * back);
    r.Bits = b.Count == 0 ? 0 : static_cast<uint64_t>(b.Bits & (~BitWord{0} >> (WordBits - b.Count)));
    r.BitCount = b.Count;
}

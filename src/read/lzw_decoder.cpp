// TIFF LZW as src/read/lzw_format.md describes it (the code stream, the
// early change with a worked example, the end of the table). Here the
// decoder's own choices: a code after a full table other than Clear or End
// is status 7.
//
// The string of a code is gathered backwards from its prefix chain into the
// top of Stack, so it ends at Stack[3840] and is delivered from its first
// character.
//
// Only the current table is ever read: a code above NextCode, and a first
// code (after a reset or Clear) that is not a single character, have no
// string yet and are status 7. So entries that an earlier table or an
// earlier file left behind never reach the output, and every entry below
// NextCode has sound chunks and lengths.
//
// The decoder is raw: its input is the spans it is handed and its state its
// record, so it knows nothing of strips or files.
//
// Speed: the hot loop takes codes in groups of eight of one width, whose
// places are fixed but for one shift, and writes each string straight to the
// output, most with one 4-byte store; the stack is needed only near the end
// of a request. The results are exactly those of the stack.
#include "read/lzw_decoder.h"

#include <cstring>

#include "tiff/big_endian.h"
#include "vortiff.h"

namespace {

// Entries 0 to 255 are the one-character strings; Clear and End get a length
// no string has, which sends them off the hot loop's short-string path.
void SetLiterals(LzwDecoderRecord& d) {
    for (uint32_t c = 0; c < LzwFirstCode; c++) {
        d.Table[c] = c < 256 ? LzwPack(c, 0, 0) : LzwPack(0, 0, 0xFFF);
    }
    d.LiteralsSet = 1;
}

// The entry of prefix's string followed by suffix, from prefix's entry p.
// Either the prefix's last chunk goes on (its chunk and chunk prefix kept),
// or, when it is full, a new chunk starts after the whole prefix (a code is
// below 4,096). The place of the next character grows by 8 a character up
// to 32, which, like 0, says that the chunk is full (shifts by it are taken
// to 5 bits).
#if UINTPTR_MAX > 0xFFFFFFFFu
inline LzwEntry Extend(LzwEntry p, uint32_t prefix, uint32_t suffix) {
    const uint32_t at = LzwHigh(p) & 31;  // where suffix goes in the chunk
    constexpr LzwEntry lm1Bits = static_cast<LzwEntry>(0xFFF00000u) << 32;
    constexpr LzwEntry step = static_cast<LzwEntry>((1u << 20) + 8) << 32;
    // Most strings go on in their chunk: that case runs straight through.
    const LzwEntry base = __builtin_expect(at != 0, 1) ? p : (p & lm1Bits) | (static_cast<LzwEntry>(prefix) << 40);
    return base + step + (suffix << at);
}
#else
// On the entry's two 32-bit halves, which a 32-bit build keeps in a register
// each, with no 64-bit shift.
inline LzwEntry Extend(LzwEntry p, uint32_t prefix, uint32_t suffix) {
    const uint32_t low = static_cast<uint32_t>(p);
    const uint32_t high = LzwHigh(p);
    const uint32_t at = high & 31;
    const uint32_t base = at != 0 ? high : (high & 0xFFF00000u) | (prefix << 8);
    const uint32_t chunk = (at != 0 ? low : 0) | (suffix << at);
    return (static_cast<uint64_t>(base + (1u << 20) + 8) << 32) | chunk;
}
#endif

inline void PutEntry(LzwDecoderRecord& d, uint32_t code, uint32_t prefix, uint32_t suffix) {
    d.Table[code] = Extend(d.Table[prefix], prefix, suffix);
}

}  // namespace

void AddLzwEntry(LzwDecoderRecord& d, uint32_t code, uint32_t prefix, uint8_t suffix) {
    PutEntry(d, code, prefix & 0xFFF, suffix);
}

void ResetLzwDecoder(LzwDecoderRecord& d) {
    if (!d.LiteralsSet) SetLiterals(d);
    d.InBits = 0;
    d.InBitCount = 0;
    d.SkipBits = 0;
    d.StackCount = 0;
    d.CodeWidth = 9;
    d.PreviousCode = LzwNoCode;
    d.NextCode = LzwFirstCode;
    d.CodeBit = 0;
    d.ClearBit = 0;
}

namespace {

// Character k of the chunk to out[k]: one store where the host's byte order
// already says so.
inline void StoreChunk(uint8_t* out, uint32_t chunk) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(out, &chunk, 4);
#else
    for (int i = 0; i < 4; i++) out[i] = static_cast<uint8_t>(chunk >> (8 * i));
#endif
}

// Writes the string of e to out from its last chunk back to its first and
// returns its first character; the last chunk's store may run up to 3 bytes
// past the string.
inline uint32_t WriteChunks(const LzwEntry* table, uint8_t* out, LzwEntry e) {
    uint32_t at = LzwLm1(e) & ~3u;
    for (;;) {
        StoreChunk(out + at, LzwChunk(e));
        if (at == 0) return LzwChunk(e) & 0xFF;
        e = table[LzwChunkPrefix(e)];
        at -= 4;
    }
}

// Puts the string of entry e, then `extra` characters more, at the top of
// the empty stack, the string's characters from its first; returns its first
// character in *head; false when the stack cannot hold it.
inline bool GatherString(LzwDecoderRecord& d, LzwEntry e, uint32_t extra, uint8_t* head) {
    const uint32_t length = LzwLm1(e) + 1 + extra;
    if (length > LzwStackTop) return false;
    d.StackCount = static_cast<uint16_t>(length);
    *head = static_cast<uint8_t>(WriteChunks(d.Table, d.Stack + (LzwStackTop + 1 - length), e));
    return true;
}

}  // namespace

namespace {

// Adds the entry of PreviousCode's string and head (the first character of
// the code's string), then widens by the early change, up to 12 bits.
inline void GrowTable(LzwDecoderRecord& d, uint8_t head) {
    AddLzwEntry(d, d.NextCode, d.PreviousCode, head);
    d.NextCode++;
    if (d.NextCode + 1u == (1u << d.CodeWidth) && d.CodeWidth < LzwMaxWidth) d.CodeWidth++;
}

}  // namespace

LzwCodeOutcome HandleLzwCode(LzwDecoderRecord& d, uint16_t code) {
    if (code == LzwClear) {
        d.NextCode = LzwFirstCode;
        d.PreviousCode = LzwNoCode;
        d.CodeWidth = 9;
        d.ClearBit = d.CodeBit;
        return LzwCodeOutcome::Handled;
    }
    if (code == LzwEnd) {
        // The code stream ends here; what follows it is not data.
        ResetLzwDecoder(d);
        return LzwCodeOutcome::Ended;
    }
    // A code with no string in the current table, or one that would add an
    // entry to a full table.
    bool first = d.PreviousCode == LzwNoCode;
    if (code > d.NextCode || (first && code >= LzwFirstCode) || (!first && d.NextCode >= LzwTableSize)) {
        return LzwCodeOutcome::Damaged;
    }
    if (first) {
        d.Stack[LzwStackTop] = static_cast<uint8_t>(code);
        d.StackCount = 1;
        d.PreviousCode = code;
        return LzwCodeOutcome::Handled;
    }
    // Code NextCode is the previous string and its own first character.
    const bool repeat = code == d.NextCode;
    uint8_t head = 0;
    if (!GatherString(d, d.Table[repeat ? d.PreviousCode : code], repeat ? 1 : 0, &head)) {
        return LzwCodeOutcome::Damaged;
    }
    if (repeat) d.Stack[LzwStackTop] = head;
    GrowTable(d, head);
    d.PreviousCode = code;
    return LzwCodeOutcome::Handled;
}

bool ReplayLzwCode(LzwDecoderRecord& d, uint16_t code, uint8_t* first) {
    // The codes HandleLzwCode refuses, and Clear and End, which no replay meets.
    if (code == LzwClear || code == LzwEnd || code > d.NextCode) return false;
    if (d.PreviousCode == LzwNoCode) {
        if (code >= LzwFirstCode) return false;
        d.PreviousCode = code;
        return true;
    }
    if (d.NextCode >= LzwTableSize) return false;
    const uint32_t prev = d.PreviousCode;
    const uint8_t prevFirst = prev < 256 ? static_cast<uint8_t>(prev) : first[prev];
    const uint8_t f = code < 256 ? static_cast<uint8_t>(code) : code == d.NextCode ? prevFirst : first[code];
    first[d.NextCode] = prevFirst;
    GrowTable(d, f);
    d.PreviousCode = code;
    return true;
}

namespace {

// Copies up to n characters from the stack to dst; returns how many.
inline uint32_t DeliverStack(LzwDecoderRecord& d, uint8_t* dst, uint32_t n) {
    uint32_t run = d.StackCount < n ? d.StackCount : n;
    const uint8_t* src = d.Stack + (LzwStackTop + 1 - d.StackCount);
    // Most strings are short: a plain loop beats a memcpy call.
    if (run <= 16) {
        for (uint32_t i = 0; i < run; i++) dst[i] = src[i];
    } else {
        std::memcpy(dst, src, run);
    }
    d.StackCount = static_cast<uint16_t>(d.StackCount - run);
    return run;
}

// The state of the hot loop, held in locals and written back once.
struct HotLoop {
    uint32_t Bit;     // of the next code in the span
    uint32_t Next;    // the table's next code
    uint32_t Prev;    // the code before
    LzwEntry Last;    // the entry of Prev
    uint8_t* Out;     // where the next string goes
};

// The input of a group of eight codes of W bits that starts at bit o of
// byte in: code k starts at bit o + k * W, so where it lies is known but
// for o. A 64-bit build takes the group's bits in two words, shifted by o
// once; a 32-bit one, which has no 64-bit shifts, loads 4 bytes a code.
#if UINTPTR_MAX > 0xFFFFFFFFu
struct GroupBits {
    uint64_t Head;  // the group's bits 0 to 56 at the top
    uint64_t Tail;  // bits 40 to 96 at the top
};
inline uint64_t LoadBe64(const uint8_t* p) { return (static_cast<uint64_t>(LoadBe32(p)) << 32) | LoadBe32(p + 4); }
inline GroupBits TakeGroupBits(const uint8_t* in, uint32_t o) { return {LoadBe64(in) << o, LoadBe64(in + 5) << o}; }
template <uint32_t W, uint32_t K>
[[gnu::always_inline]] inline uint32_t GroupCodeValue(const GroupBits& g) {
    constexpr uint32_t at = K * W;
    if constexpr (at + W <= 57) {
        return static_cast<uint32_t>((g.Head << at) >> (64 - W));
    } else {
        static_assert(at >= 40 && at + W <= 97, "a code of the group lies in one of its words");
        return static_cast<uint32_t>((g.Tail << (at - 40)) >> (64 - W));
    }
}
#else
struct GroupBits {
    const uint8_t* In;
    uint32_t O;
};
inline GroupBits TakeGroupBits(const uint8_t* in, uint32_t o) { return {in, o}; }
template <uint32_t W, uint32_t K>
[[gnu::always_inline]] inline uint32_t GroupCodeValue(const GroupBits& g) {
    constexpr uint32_t at = K * W;
    return ((LoadBe32(g.In + at / 8) << (at % 8)) << g.O) >> (32 - W);
}
#endif

// Code k of a group. A short string of the table (one chunk) is one store;
// the longer ones, and code next (the previous string and its own first
// character), are written chunk by chunk while they leave 4 bytes for each
// code left in the group. False, with nothing done, for a code the caller
// must handle: Clear, End, a code past the table, a string that does not fit.
template <uint32_t W, uint32_t K>
[[gnu::always_inline]] inline bool GroupCode(HotLoop& h, LzwEntry* table, const GroupBits& g, uintptr_t next0,
                                             const uint8_t* end) {
    const uint32_t code = GroupCodeValue<W, K>(g);
    LzwEntry e = table[code];
    const uint32_t next = static_cast<uint32_t>(next0) + K;
    uint32_t first;
    // The short path runs straight through; the rest branches off it.
    if (__builtin_expect(code < next0 && e < LzwShortEntry, 1)) {
        StoreChunk(h.Out, LzwChunk(e));
        first = LzwChunk(e) & 0xFF;
        h.Out += LzwLm1(e) + 1;
        table[next0 + K] = Extend(h.Last, h.Prev, first);
        h.Last = e;
    } else {
        bool repeat = false;
        if (code >= next0) {
            // One of the group's own new entries, or past them.
            if (code > next) return false;
            repeat = code == next;
        } else if (code - LzwClear < 2u) {
            return false;  // Clear or End
        }
        if (repeat) e = h.Last;
        const uint32_t lm1 = LzwLm1(e) + (repeat ? 1 : 0);
        if (lm1 + 1 + 4 * (8 - K) > static_cast<uint32_t>(end - h.Out)) return false;
        first = WriteChunks(table, h.Out, e);
        if (repeat) h.Out[lm1] = static_cast<uint8_t>(first);
        h.Out += lm1 + 1;
        const LzwEntry added = Extend(h.Last, h.Prev, first);
        table[next0 + K] = added;
        h.Last = repeat ? added : e;
    }
    h.Prev = code;
    return true;
}

// A group of eight codes; returns how many were handled.
template <uint32_t W>
[[gnu::always_inline]] inline uint32_t Group(HotLoop& h, LzwEntry* table, const uint8_t* in, uint32_t o,
                                             const uint8_t* end) {
    const uintptr_t n = h.Next;  // pointer-wide: the new entries' place is then one address
    const GroupBits g = TakeGroupBits(in, o);
    if (!GroupCode<W, 0>(h, table, g, n, end)) return 0;
    if (!GroupCode<W, 1>(h, table, g, n, end)) return 1;
    if (!GroupCode<W, 2>(h, table, g, n, end)) return 2;
    if (!GroupCode<W, 3>(h, table, g, n, end)) return 3;
    if (!GroupCode<W, 4>(h, table, g, n, end)) return 4;
    if (!GroupCode<W, 5>(h, table, g, n, end)) return 5;
    if (!GroupCode<W, 6>(h, table, g, n, end)) return 6;
    if (!GroupCode<W, 7>(h, table, g, n, end)) return 7;
    return 8;
}

// Groups of eight codes of W bits while a whole group fits: the width stays
// W for all eight (the table does not reach widenAt), their bytes are in
// the span (to inLast, 14 bytes before its end), and the output has 4 bytes for each. Every code of a group
// starts at the same bit of its byte as the group's first, so the codes'
// places are constants but for that one shift.
template <uint32_t W>
[[gnu::noinline]] void RunGroups(HotLoop& state, LzwEntry* table, const uint8_t* buffer, const uint8_t* inLast,
                                 const uint8_t* end, uint32_t widenAt) {
    HotLoop h = state;  // in registers for the loop
    const uint8_t* in = buffer + h.Bit / 8;
    const uint32_t o = h.Bit % 8;
    uint32_t done = 0;
    // The groups that the width and the input allow, counted once.
    uint32_t groups = 0;
    if (in <= inLast && h.Next + 8 <= widenAt) {
        const uint32_t byInput = static_cast<uint32_t>(inLast - in) / W + 1;
        const uint32_t byWidth = (widenAt - h.Next) / 8;
        groups = byInput < byWidth ? byInput : byWidth;
    }
    while (groups > 0 && end - h.Out >= 32) {
        done = Group<W>(h, table, in, o, end);
        if (done < 8) break;
        in += W;
        h.Next += 8;
        done = 0;
        groups--;
    }
    h.Next += done;
    h.Bit = 8 * static_cast<uint32_t>(in - buffer) + o + done * W;
    state = h;
}

// The hot loop, for a table after its first code and before its last entry:
// decodes codes into dst while 4 bytes of the span (of size bytes, at least
// HotLeast) are at hand from the next code's. Groups of eight
// codes run where they can; around them, code by code, the inner loop takes
// the common codes, strings of the table that fit in dst; the outer one the
// width changes, code NextCode (the previous string and its own first
// character) and a string that does not fit in dst, which goes to the stack
// and ends the loop. It leaves to HandleLzwCode every code it does not
// finish: Clear, End, a code outside the table, the table about to be full.
// Returns the number of bytes stored, *bit past the codes taken.
[[gnu::noinline]] uint32_t DecodeBuffered(LzwDecoderRecord& d, const uint8_t* buffer, uint32_t size, uint8_t* dst,
                                          uint32_t n, uint32_t* bit) {
    LzwEntry* const table = d.Table;
    // A code starts at most 7 bits into a byte and has 12 bits: 4 bytes from
    // its first byte hold it. A group reads at most 14 bytes from its first.
    const uint32_t lastBit = 8 * (size - 4);
    const uint8_t* const inLast = buffer + size - 14;
    uint32_t width = d.CodeWidth;
    uint32_t widenAt = (1u << width) - 1;
    uint8_t* const end = dst + n;
    HotLoop h{*bit, d.NextCode, d.PreviousCode, table[d.PreviousCode], dst};
    for (;;) {
        // Groups need room for eight short strings; the end of a row is
        // taken code by code.
        if (end - h.Out >= 32) {
            switch (width) {
                case 9: RunGroups<9>(h, table, buffer, inLast, end, widenAt); break;
                case 10: RunGroups<10>(h, table, buffer, inLast, end, widenAt); break;
                case 11: RunGroups<11>(h, table, buffer, inLast, end, widenAt); break;
                default: RunGroups<12>(h, table, buffer, inLast, end, widenAt); break;
            }
        }
        uint32_t code = 0;
        LzwEntry e = 0;
        uint32_t lm1 = 0;
        // Each code takes the same width until the table widens, so one bound
        // says both "input at hand" and "width unchanged".
        const uint32_t widenBit = h.Next < widenAt ? h.Bit + (widenAt - h.Next) * width : h.Bit;
        const uint32_t stopBit = widenBit < lastBit + 1 ? widenBit : lastBit + 1;
        while (h.Bit < stopBit) {
            code = (LoadBe32(buffer + h.Bit / 8) << (h.Bit % 8)) >> (32 - width);
            e = table[code];
            lm1 = LzwLm1(e);
            if (code >= h.Next || code == LzwClear || code == LzwEnd || lm1 + 4 > static_cast<uint32_t>(end - h.Out)) {
                break;
            }
            uint32_t first;
            if (lm1 < 4) {
                StoreChunk(h.Out, LzwChunk(e));  // most strings are one chunk
                first = LzwChunk(e) & 0xFF;
            } else {
                first = WriteChunks(table, h.Out, e);
            }
            table[h.Next] = Extend(h.Last, h.Prev, first);
            h.Last = e;
            h.Prev = code;
            h.Bit += width;
            h.Out += lm1 + 1;
            h.Next++;
        }
        if (h.Next >= widenAt) {
            if (width == LzwMaxWidth) break;  // the table is about to be full: HandleLzwCode from here
            width++;
            widenAt = (1u << width) - 1;
            continue;
        }
        if (h.Bit > lastBit || code == LzwClear || code == LzwEnd || code > h.Next) break;  // HandleLzwCode's cases
        if (code == h.Next) {
            // The string of prev and its own first character.
            e = h.Last;
            lm1 = LzwLm1(e) + 1;
        }
        const bool stacked = (lm1 & ~3u) + 4 > static_cast<uint32_t>(end - h.Out);
        uint8_t* to = stacked ? d.Stack + (LzwStackTop - lm1) : h.Out;
        uint32_t first = WriteChunks(table, to, e);
        if (code == h.Next) to[lm1] = static_cast<uint8_t>(first);
        PutEntry(d, h.Next, h.Prev, first);
        h.Last = table[code];
        h.Prev = code;
        h.Bit += width;
        h.Next++;
        if (stacked) {
            d.StackCount = static_cast<uint16_t>(lm1 + 1);
            break;
        }
        h.Out += lm1 + 1;
    }
    // The width rule for the last entry, as HandleLzwCode applies it.
    width += h.Next == widenAt && width < LzwMaxWidth ? 1 : 0;
    *bit = h.Bit;
    d.CodeWidth = static_cast<uint8_t>(width);
    d.NextCode = static_cast<uint16_t>(h.Next);
    d.PreviousCode = static_cast<uint16_t>(h.Prev);
    return static_cast<uint32_t>(h.Out - dst);
}

// The next code from the record's bits and the span's bytes from at; false,
// with every byte left absorbed into the record, when they do not hold it.
inline bool TakeCode(LzwDecoderRecord& d, const uint8_t* data, uint32_t size, uint32_t& at, uint32_t& code) {
    const uint32_t width = d.CodeWidth;
    uint32_t bits = d.InBits;
    uint32_t count = d.InBitCount;
    while (count < width) {
        if (at == size) {
            d.InBits = bits;
            d.InBitCount = static_cast<uint8_t>(count);
            return false;
        }
        bits = (bits << 8) | data[at++];
        count += 8;
    }
    count -= width;
    code = bits >> count;
    d.InBits = bits & ((1u << count) - 1);
    d.InBitCount = static_cast<uint8_t>(count);
    d.CodeBit += width;
    return true;
}

// A code of the table whose string fits in the n bytes at out (with 3 to
// spare), written there as HandleLzwCode and the stack would deliver it;
// false, with nothing done, for any other. The first code of a span (whose
// bits began in the span before) mostly comes this way.
inline bool TakeCommonCode(LzwDecoderRecord& d, uint32_t code, uint8_t* out, uint32_t n, uint32_t* done) {
    if (d.PreviousCode == LzwNoCode || code >= d.NextCode || code - LzwClear < 2u || d.NextCode >= LzwTableSize) {
        return false;
    }
    const LzwEntry e = d.Table[code];
    const uint32_t lm1 = LzwLm1(e);
    if (lm1 >= LzwStackTop || lm1 + 4 > n) return false;
    GrowTable(d, static_cast<uint8_t>(WriteChunks(d.Table, out, e)));
    d.PreviousCode = static_cast<uint16_t>(code);
    *done += lm1 + 1;
    return true;
}

// The hot loop wants a span it can read 14 bytes ahead in.
constexpr uint32_t HotLeast = 16;
// Spans are taken in windows whose bit places fit 32 bits.
constexpr size_t WindowBytes = size_t{1} << 28;

}  // namespace

CodecStep DecodeLzw(LzwDecoderRecord& d, ByteSpan in, OutSpan out) {
    const uint8_t* const data = in.Data;
    const uint32_t size = in.Size < WindowBytes ? static_cast<uint32_t>(in.Size) : static_cast<uint32_t>(WindowBytes);
    const uint32_t n = out.Size < UINT32_MAX ? static_cast<uint32_t>(out.Size) : UINT32_MAX;
    uint8_t* const dst = out.Data;
    uint32_t at = 0;
    uint32_t done = 0;
    CodecStep step{0, 0, StatusOk, 0};
    if (d.SkipBits != 0 && size > 0 && n > 0) {
        // The byte a full output cut, handed over again: its bits not yet taken.
        d.InBits = data[0] & (0xFFu >> d.SkipBits);
        d.InBitCount = static_cast<uint8_t>(8 - d.SkipBits);
        d.SkipBits = 0;
        at = 1;
    }
    while (done < n) {
        if (d.StackCount > 0) {
            done += DeliverStack(d, dst + done, n - done);
            continue;
        }
        // The hot loop starts where the next code's bits all lie in the span:
        // none pending, or those pending the last bits of the byte before.
        if (d.PreviousCode != LzwNoCode && size >= HotLeast && d.InBitCount < 8 && (d.InBitCount == 0 || at > 0)) {
            const uint32_t from = 8 * at - d.InBitCount;
            uint32_t bit = from;
            const uint32_t got = DecodeBuffered(d, data, size, dst + done, n - done, &bit);
            d.CodeBit += bit - from;
            at = bit / 8;
            const uint32_t part = bit % 8;
            d.InBits = part != 0 ? data[at] & (0xFFu >> part) : 0;
            d.InBitCount = static_cast<uint8_t>(part != 0 ? 8 - part : 0);
            at += part != 0 ? 1 : 0;
            done += got;
            if (got > 0 || d.StackCount > 0) continue;
        }
        uint32_t code = 0;
        if (!TakeCode(d, data, size, at, code)) break;
        if (TakeCommonCode(d, code, dst + done, n - done, &done)) continue;
        const LzwCodeOutcome outcome = HandleLzwCode(d, static_cast<uint16_t>(code));
        if (outcome == LzwCodeOutcome::Damaged) {
            step.Status = StatusBadCodeStream;
            break;
        }
        if (outcome == LzwCodeOutcome::Ended) {
            step.Ended = 1;
            break;
        }
    }
    if (done == n && d.InBitCount > 0 && d.InBitCount < 8 && at > 0) {
        // Left to the next span, which then starts the hot loop at once.
        d.SkipBits = static_cast<uint8_t>(8 - d.InBitCount);
        d.InBits = 0;
        d.InBitCount = 0;
        at--;
    }
    step.Consumed = at;
    step.Produced = done;
    return step;
}

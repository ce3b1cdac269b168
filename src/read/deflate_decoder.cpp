// The careful path of the inflater: one step per mode, each taking input
// bits only when the bits at hand cannot finish what it reads, so that a
// step stopped for want of input resumes exactly where it stopped and never
// takes a byte past the stream's end. A code is taken only together with
// its extra bits. Compressed blocks run through InflateFast while the spans
// leave it room.
#include "read/deflate_decoder.h"

#include <cstring>

#include "read/inflate_steps.h"
#include "vortiff.h"

namespace {

// The order in which a dynamic block sends the code-length code's lengths.
constexpr uint8_t PrecodeOrder[PrecodeSymbols] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

bool Fail(InflateRecord& r) {
    r.Status = StatusBadCodeStream;
    r.Mode = ModeFailed;
    return false;
}

bool PullByte(InflateRecord& r, InflateCursor& c) {
    if (c.In == c.InEnd) return false;
    r.Bits |= static_cast<uint64_t>(*c.In++) << r.BitCount;
    r.BitCount += 8;
    return true;
}

bool Need(InflateRecord& r, InflateCursor& c, uint32_t n) {
    while (r.BitCount < n)
        if (!PullByte(r, c)) return false;
    return true;
}

uint32_t Take(InflateRecord& r, uint32_t n) {
    const uint32_t v = static_cast<uint32_t>(r.Bits & ((uint64_t{1} << n) - 1));
    r.Bits >>= n;
    r.BitCount -= n;
    return v;
}

// The entry of the next code and the bits the code takes; false when the
// input ends before the code and its extra bits are at hand.
bool PeekCode(InflateRecord& r, InflateCursor& c, const uint32_t* table, uint32_t rootBits, uint32_t& entry,
              uint32_t& codeBits) {
    for (;;) {
        uint32_t e = table[r.Bits & ((1u << rootBits) - 1)];
        uint32_t before = 0;  // the root bits of a code in a sub-table
        if (e & EntryLink) {
            const uint32_t sub = static_cast<uint32_t>(r.Bits >> rootBits) & ((1u << EntrySubBits(e)) - 1);
            e = table[EntryValue(e) + sub];
            before = rootBits;
        }
        // The entry's bits hold its extra bits too.
        if (r.BitCount >= before + EntryBits(e)) {
            entry = e;
            codeBits = before + EntryCodeBits(e);
            return true;
        }
        if (!PullByte(r, c)) return false;
    }
}

bool ReadHeader(InflateRecord& r, InflateCursor& c) {
    if (!Need(r, c, 16)) return false;
    const uint32_t cmf = Take(r, 8);
    const uint32_t flg = Take(r, 8);
    // Deflate, a window of at most 32 KiB, the check bits, no preset dictionary.
    if ((cmf & 15) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20) != 0) return Fail(r);
    r.Mode = ModeBlockHeader;
    return true;
}

bool ReadBlockHeader(InflateRecord& r, InflateCursor& c) {
    if (!Need(r, c, 3)) return false;
    const uint32_t v = Take(r, 3);
    r.LastBlock = static_cast<uint8_t>(v & 1);
    switch (v >> 1) {
        case 0:
            Take(r, r.BitCount & 7);
            r.Mode = ModeStoredLengths;
            return true;
        case 1:
            r.FixedBlock = 1;
            r.Mode = ModeSymbols;
            return true;
        case 2:
            r.FixedBlock = 0;
            r.Mode = ModeTableCounts;
            return true;
        default:
            return Fail(r);
    }
}

bool ReadStoredLengths(InflateRecord& r, InflateCursor& c) {
    if (!Need(r, c, 32)) return false;
    const uint32_t len = Take(r, 16);
    const uint32_t nlen = Take(r, 16);
    if (len != (~nlen & 0xFFFF)) return Fail(r);
    r.StoredLeft = len;
    r.Mode = ModeStoredCopy;
    return true;
}

bool CopyStored(InflateRecord& r, InflateCursor& c) {
    // Whole bytes already taken into the bit buffer come first.
    while (r.StoredLeft > 0 && r.BitCount >= 8 && c.Out < c.OutEnd) {
        *c.Out++ = static_cast<uint8_t>(Take(r, 8));
        r.StoredLeft--;
    }
    size_t n = r.StoredLeft;
    if (n > InputLeft(c)) n = InputLeft(c);
    if (n > OutputLeft(c)) n = OutputLeft(c);
    if (n > 0) std::memcpy(c.Out, c.In, n);
    c.Out += n;
    c.In += n;
    r.StoredLeft -= static_cast<uint32_t>(n);
    if (r.StoredLeft > 0) return false;
    r.Mode = ModeAfterBlock(r);
    return true;
}

bool ReadTableCounts(InflateRecord& r, InflateCursor& c) {
    if (!Need(r, c, 14)) return false;
    r.LitLenCount = static_cast<uint16_t>(Take(r, 5) + 257);
    r.DistCount = static_cast<uint16_t>(Take(r, 5) + 1);
    r.PrecodeCount = static_cast<uint16_t>(Take(r, 4) + 4);
    if (r.LitLenCount > 286 || r.DistCount > 30) return Fail(r);
    std::memset(r.PrecodeLengths, 0, sizeof r.PrecodeLengths);
    r.LengthsRead = 0;
    r.Mode = ModePrecodeLengths;
    return true;
}

bool ReadPrecodeLengths(InflateRecord& r, InflateCursor& c) {
    for (; r.LengthsRead < r.PrecodeCount; r.LengthsRead++) {
        if (!Need(r, c, 3)) return false;
        r.PrecodeLengths[PrecodeOrder[r.LengthsRead]] = static_cast<uint8_t>(Take(r, 3));
    }
    if (!BuildInflateTable(r.PrecodeTable, PrecodeTableSize, r.PrecodeLengths, PrecodeSymbols, CodeKind::Precode))
        return Fail(r);
    r.LengthsRead = 0;
    r.Mode = ModeCodeLengths;
    return true;
}

// Both codes, once all their lengths are read.
bool BuildBlockTables(InflateRecord& r) {
    if (r.Lengths[256] == 0) return Fail(r);  // a block must be able to end
    if (!BuildInflateTable(r.LitLenTable, LitLenTableSize, r.Lengths, r.LitLenCount, CodeKind::LitLen) ||
        !BuildInflateTable(r.DistTable, DistTableSize, r.Lengths + r.LitLenCount, r.DistCount, CodeKind::Dist))
        return Fail(r);
    r.Mode = ModeSymbols;
    return true;
}

// The bits and counts are kept in locals and written back once, since a
// store into Lengths might otherwise be taken to change them. A repeat's
// entry holds its count's bits too, so one test says whether both are here.
bool ReadCodeLengths(InflateRecord& r, InflateCursor& c) {
    const uint32_t total = static_cast<uint32_t>(r.LitLenCount) + r.DistCount;
    uint64_t bits = r.Bits;
    uint32_t count = r.BitCount;
    const uint8_t* in = c.In;
    uint32_t read = r.LengthsRead;
    bool bad = false;
    while (read < total) {
        const uint32_t e = r.PrecodeTable[static_cast<uint32_t>(bits) & (PrecodeTableSize - 1)];
        const uint32_t n = EntryBits(e);
        if (count < n) {
            if (in == c.InEnd) break;
            bits |= static_cast<uint64_t>(*in++) << count;
            count += 8;
            continue;
        }
        const uint32_t symbol = EntryValue(e);
        const uint32_t extra = (static_cast<uint32_t>(bits) & ((1u << n) - 1)) >> EntryCodeBits(e);
        bits >>= n;
        count -= n;
        if (symbol < 16) {
            r.Lengths[read++] = static_cast<uint8_t>(symbol);
            continue;
        }
        const uint32_t repeat = extra + (symbol == 18 ? 11 : 3);
        if ((symbol == 16 && read == 0) || read + repeat > total) {
            bad = true;
            break;
        }
        const uint8_t value = symbol == 16 ? r.Lengths[read - 1] : 0;
        std::memset(r.Lengths + read, value, repeat);
        read += repeat;
    }
    r.Bits = bits;
    r.BitCount = count;
    c.In = in;
    r.LengthsRead = static_cast<uint16_t>(read);
    if (bad) return Fail(r);
    return read == total && BuildBlockTables(r);
}

bool DecodeSymbols(InflateRecord& r, InflateCursor& c) {
    InflateFast(r, c);
    while (r.Mode == ModeSymbols) {
        uint32_t e, codeBits;
        if (!PeekCode(r, c, LitLenTableOf(r), LitLenRootBits, e, codeBits)) return false;
        if (e & EntryLiteral) {
            if (c.Out == c.OutEnd) return false;
            Take(r, codeBits);
            *c.Out++ = static_cast<uint8_t>(EntryValue(e));
        } else if (e & EntrySpecial) {
            Take(r, codeBits);
            if (EntryValue(e) != 0) return Fail(r);
            r.Mode = ModeAfterBlock(r);
        } else {
            Take(r, codeBits);
            r.MatchLeft = EntryValue(e) + Take(r, EntryExtra(e));
            r.Mode = ModeDistance;
        }
    }
    return r.Mode != ModeFailed;
}

bool ReadDistance(InflateRecord& r, InflateCursor& c) {
    uint32_t e, codeBits;
    if (!PeekCode(r, c, DistTableOf(r), DistRootBits, e, codeBits)) return false;
    Take(r, codeBits);
    if (e & EntrySpecial) return Fail(r);
    const uint32_t dist = EntryValue(e) + Take(r, EntryExtra(e));
    if (!DistanceInHistory(r, c, dist)) return Fail(r);
    r.MatchDistance = dist;
    r.Mode = ModeMatch;
    return true;
}

bool CopyMatch(InflateRecord& r, InflateCursor& c) {
    uint32_t n = r.MatchLeft;
    if (n > OutputLeft(c)) n = static_cast<uint32_t>(OutputLeft(c));
    CopyMatchFromHistory(r, c, r.MatchDistance, n);
    r.MatchLeft -= n;
    if (r.MatchLeft > 0) return false;
    r.Mode = ModeSymbols;
    return true;
}

bool ReadTrailer(InflateRecord& r, InflateCursor& c) {
    Take(r, r.BitCount & 7);
    if (!Need(r, c, 32)) return false;
    uint32_t stored = 0;
    for (int i = 0; i < 4; i++) stored = (stored << 8) | Take(r, 8);
    FoldChecksum(r, c);
    if (stored != r.Adler) return Fail(r);
    r.Mode = ModeDone;
    return false;
}

bool Step(InflateRecord& r, InflateCursor& c) {
    switch (r.Mode) {
        case ModeHeader: return ReadHeader(r, c);
        case ModeBlockHeader: return ReadBlockHeader(r, c);
        case ModeStoredLengths: return ReadStoredLengths(r, c);
        case ModeStoredCopy: return CopyStored(r, c);
        case ModeTableCounts: return ReadTableCounts(r, c);
        case ModePrecodeLengths: return ReadPrecodeLengths(r, c);
        case ModeCodeLengths: return ReadCodeLengths(r, c);
        case ModeSymbols: return DecodeSymbols(r, c);
        case ModeDistance: return ReadDistance(r, c);
        case ModeMatch: return CopyMatch(r, c);
        case ModeTrailer: return ReadTrailer(r, c);
        default: return false;
    }
}

}  // namespace

void ResetInflate(InflateRecord& r) {
    // The tables and the window are left as they are: nothing reads them
    // before this stream fills them.
    r.Bits = 0;
    r.BitCount = 0;
    r.Mode = ModeHeader;
    r.LastBlock = 0;
    r.FixedBlock = 0;
    r.Status = StatusOk;
    r.StoredLeft = 0;
    r.MatchLeft = 0;
    r.MatchDistance = 0;
    r.Adler = 1;
    r.WindowNext = 0;
    r.WindowHave = 0;
}

CodecStep Inflate(InflateRecord& r, ByteSpan in, OutSpan out) {
    InflateCursor c{in.Data, in.Data, in.Data + in.Size, out.Data, out.Data + out.Size, out.Data};
    while (Step(r, c)) {
    }
    FoldOutput(r, c);
    return CodecStep{static_cast<size_t>(c.In - c.InBegin), static_cast<size_t>(c.Out - out.Data), r.Status,
                     static_cast<uint8_t>(r.Mode == ModeDone)};
}

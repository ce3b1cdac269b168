#include "platform/read_ahead.h"

#include <cstring>

#include "platform/os_file.h"
#include "platform/piece_swap.h"

namespace {

constexpr uint32_t BlockSize = 32768;

// Data holds the Fill bytes of the file from offset Start; the logical
// position is Start + Taken. Blocks are fetched at their offset, so the OS
// position means nothing while Valid is true; while Valid is false it is the
// logical one and nothing is buffered. Ended:
// the last fetch came up short, so the file ends at Start + Fill. Expect: the
// offset the reader said it reads no further than before it seeks (0: none).
struct ReadAheadState {
    FileHandle File;
    bool Attached;
    bool Valid;
    bool Ended;
    uint64_t Start;
    uint32_t Fill;
    uint32_t Taken;
    uint64_t Expect;
    uint8_t Data[BlockSize];
};

// One block for each stream of the file that a reader interleaves (its
// separate planes); the current one serves every call. Blocks other than
// the first are touched only by such reads.
ReadAheadState Blocks[ReadAheadStreams];
ReadAheadState* Cur = &Blocks[0];

// Fetches the next block at the logical position; false when refused. A
// block ends where the reader said it stops, when that is nearer: the bytes
// after it would be fetched only to be passed over.
bool Refill() {
    uint64_t start = 0;
    if (Cur->Valid) {
        start = Cur->Start + Cur->Fill;
    } else if (!OsPosition(Cur->File, &start)) {
        return false;
    }
    uint32_t want = Cur->Expect > start && Cur->Expect - start < BlockSize
                        ? static_cast<uint32_t>(Cur->Expect - start)
                        : BlockSize;
    uint32_t got = 0;
    bool ok = Cur->Valid ? OsReadAt(Cur->File, start, Cur->Data, want, &got)
                          : OsRead(Cur->File, Cur->Data, want, &got);
    Cur->Valid = ok;
    Cur->Ended = ok && got < want;
    Cur->Start = start;
    Cur->Fill = ok ? got : 0;
    Cur->Taken = 0;
    return ok;
}

}  // namespace

void ReadAheadAttach(FileHandle file) {
    for (ReadAheadState& block : Blocks) {
        block.File = file;
        block.Attached = true;
        block.Valid = false;
        block.Expect = 0;
    }
    Cur = &Blocks[0];
}

void ReadAheadDetach(FileHandle file) {
    if (!ReadAheadOwns(file)) return;
    for (ReadAheadState& block : Blocks) block.Attached = false;
}

void ReadAheadSelect(uint32_t stream) { Cur = &Blocks[stream < ReadAheadStreams ? stream : 0]; }

bool ReadAheadOwns(FileHandle file) { return Cur->Attached && Cur->File == file; }

bool ReadAheadRead(void* dst, uint32_t n, uint32_t* got) {
    uint8_t* out = static_cast<uint8_t*>(dst);
    *got = 0;
    while (n > 0) {
        if (!Cur->Valid || Cur->Taken == Cur->Fill) {
            if (Cur->Valid && Cur->Ended) return true;  // the end of the file
            if (!Refill()) return false;
            if (Cur->Fill == 0) return true;
        }
        uint32_t run = Cur->Fill - Cur->Taken < n ? Cur->Fill - Cur->Taken : n;
        std::memcpy(out, Cur->Data + Cur->Taken, run);
        Cur->Taken += run;
        out += run;
        *got += run;
        n -= run;
    }
    return true;
}

namespace {

// Whether the block is used up with the file known to end there.
bool BlockAtEnd() { return Cur->Valid && Cur->Taken == Cur->Fill && Cur->Ended; }

// A read past the block straight from the file starts at the OS position.
bool PlaceOsPosition() { return !Cur->Valid || OsSeek(Cur->File, Cur->Start + Cur->Taken); }

// After a read past the block straight from the file, the OS position is
// the logical one. A read cut short by the end of the file leaves an empty
// block there, so that the end stays known.
void Bypassed(bool ok, bool cameShort) {
    Cur->Valid = false;
    uint64_t at = 0;
    if (ok && cameShort && OsPosition(Cur->File, &at)) {
        Cur->Valid = true;
        Cur->Ended = true;
        Cur->Start = at;
        Cur->Fill = 0;
        Cur->Taken = 0;
    }
}

// Pieces long enough that one scattered read of many of them costs less than
// copying them through the block go straight from the file into their places.
bool ReadPiecesScattered(const StridedPieces& pieces, uint32_t rest, uint32_t* got) {
    *got = 0;
    bool ok = PlaceOsPosition() && OsReadStrided(Cur->File, pieces, rest, got);
    Bypassed(ok, *got < rest);
    return ok;
}

// Pieces that lie next to one another (no gap between them) are read as one
// run into the memory they fill, which holds them in the reverse order, and
// then put in order in the cache: one read per run, where one per piece, or a
// copy through the block, costs more. A run that comes up short leaves the
// pieces that came whole in place, and the others undefined.
constexpr uint32_t ReversedRunBytes = 256 * 1024;

void SwapPieces(uint8_t* a, uint8_t* b, uint32_t bytes) {
    // Sixteen bytes a step, held in registers (vectors where the build's
    // baseline has none but the processor does).
    uint32_t at = PieceSwapWantsVectors ? SwapPiecesWithVectors(a, b, bytes) : 0;
    for (; at + 16 <= bytes; at += 16) {
        uint64_t a0, a1, b0, b1;
        std::memcpy(&a0, a + at, 8);
        std::memcpy(&a1, a + at + 8, 8);
        std::memcpy(&b0, b + at, 8);
        std::memcpy(&b1, b + at + 8, 8);
        std::memcpy(a + at, &b0, 8);
        std::memcpy(a + at + 8, &b1, 8);
        std::memcpy(b + at, &a0, 8);
        std::memcpy(b + at + 8, &a1, 8);
    }
    for (; at < bytes; at++) {
        uint8_t x = a[at];
        a[at] = b[at];
        b[at] = x;
    }
}

// Piece i of `count` pieces read into bottom in order goes to place count - 1 - i;
// only the first `came` of them are there.
void PutPiecesInPlace(uint8_t* bottom, uint32_t bytes, uint32_t count, uint32_t came) {
    for (uint32_t i = 0; i < came; i++) {
        uint32_t j = count - 1 - i;
        if (j <= i) break;
        if (j < came) {
            SwapPieces(bottom + static_cast<uintptr_t>(i) * bytes, bottom + static_cast<uintptr_t>(j) * bytes, bytes);
        } else {
            std::memcpy(bottom + static_cast<uintptr_t>(j) * bytes, bottom + static_cast<uintptr_t>(i) * bytes, bytes);
        }
    }
}

bool ReadPiecesReversed(const StridedPieces& pieces, uint32_t rest, uint32_t* got) {
    *got = 0;
    if (!PlaceOsPosition()) {
        Bypassed(false, false);
        return false;
    }
    uint32_t perRun = ReversedRunBytes / pieces.Bytes;
    if (perRun == 0) perRun = 1;
    for (uint32_t piece = 0; *got < rest; piece += perRun) {
        uint32_t want = rest - *got;
        uint32_t count = (want + pieces.Bytes - 1) / pieces.Bytes;
        if (count > perRun) count = perRun;
        if (want > count * pieces.Bytes) want = count * pieces.Bytes;
        uint8_t* bottom = pieces.First - static_cast<uintptr_t>(piece + count - 1) * pieces.Step;
        uint32_t came = 0;
        bool ok = OsRead(Cur->File, bottom, want, &came);
        PutPiecesInPlace(bottom, pieces.Bytes, count, came / pieces.Bytes);
        *got += came;
        if (!ok || came < want) {
            Bypassed(ok, true);
            return ok;
        }
    }
    Bypassed(true, false);
    return true;
}

}  // namespace

bool ReadAheadReadStrided(const StridedPieces& pieces, uint32_t n, uint32_t* got) {
    *got = 0;
    const bool scattered = pieces.Bytes >= OsStridedReadMinimum();
    const bool bypass = scattered || pieces.Step == pieces.Bytes;
    while (*got < n) {
        uint32_t piece = *got / pieces.Bytes;
        uint32_t at = *got % pieces.Bytes;
        bool drained = !Cur->Valid || Cur->Taken == Cur->Fill;
        // Past what the block holds, large reads bypass it.
        if (bypass && drained && at == 0 && n - *got >= BlockSize && !BlockAtEnd()) {
            StridedPieces tail{pieces.First - static_cast<uintptr_t>(piece) * pieces.Step, pieces.Step, pieces.Bytes, pieces.Count - piece};
            uint32_t more = 0;
            bool ok = scattered ? ReadPiecesScattered(tail, n - *got, &more) : ReadPiecesReversed(tail, n - *got, &more);
            *got += more;
            return ok;
        }
        uint32_t len = pieces.Bytes - at < n - *got ? pieces.Bytes - at : n - *got;
        uint32_t part = 0;
        bool ok = ReadAheadRead(pieces.First - static_cast<uintptr_t>(piece) * pieces.Step + at, len, &part);
        *got += part;
        if (!ok || part < len) return ok;
    }
    return true;
}

uint32_t ReadAheadTake(void* dst, uint32_t n) {
    if (!Cur->Valid) return 0;
    uint32_t run = Cur->Fill - Cur->Taken < n ? Cur->Fill - Cur->Taken : n;
    if (dst != nullptr) std::memcpy(dst, Cur->Data + Cur->Taken, run);
    Cur->Taken += run;
    return run;
}

uint32_t ReadAheadView(const uint8_t** data, uint32_t n) {
    if (!Cur->Valid) return 0;
    uint32_t have = Cur->Fill - Cur->Taken;
    *data = Cur->Data + Cur->Taken;
    return have < n ? have : n;
}

void ReadAheadSkip(uint32_t k) { Cur->Taken += k; }

// A seek past the block asks nothing of the system: it leaves an empty block
// at the new position, and the next fetch reads there.
bool ReadAheadSeek(uint64_t offset) {
    if (Cur->Valid && offset >= Cur->Start && offset - Cur->Start <= Cur->Fill) {
        Cur->Taken = static_cast<uint32_t>(offset - Cur->Start);
        return true;
    }
    Cur->Expect = 0;
    Cur->Valid = true;
    Cur->Ended = false;
    Cur->Start = offset;
    Cur->Fill = 0;
    Cur->Taken = 0;
    return true;
}

uint32_t ReadAheadHeld() { return Cur->Valid ? Cur->Fill - Cur->Taken : 0; }

void ReadAheadExpect(uint64_t end) { Cur->Expect = end; }

bool ReadAheadPosition(uint64_t* offset) {
    if (!Cur->Valid) return OsPosition(Cur->File, offset);
    *offset = Cur->Start + Cur->Taken;
    return true;
}

bool ReadAheadAtEnd() { return Cur->Attached && BlockAtEnd(); }

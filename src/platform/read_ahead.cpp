#include "platform/read_ahead.h"

#include <cstring>

#include "platform/os_file.h"

namespace {

constexpr uint32_t BlockSize = 32768;

// Data holds the Fill bytes of the file from offset Start; the logical
// position is Start + Taken. While Valid is false the OS position is the
// logical one and nothing is buffered.
struct ReadAheadState {
    FileHandle File;
    bool Attached;
    bool Valid;
    uint32_t Start;
    uint32_t Fill;
    uint32_t Taken;
    uint8_t Data[BlockSize];
};

ReadAheadState Ahead;

// Fetches the next block at the logical position; false when refused.
bool Refill() {
    uint32_t start = 0;
    if (Ahead.Valid) {
        start = Ahead.Start + Ahead.Fill;
    } else if (!OsPosition(Ahead.File, &start)) {
        return false;
    }
    uint32_t got = 0;
    bool ok = OsRead(Ahead.File, Ahead.Data, BlockSize, &got);
    Ahead.Valid = ok;
    Ahead.Start = start;
    Ahead.Fill = ok ? got : 0;
    Ahead.Taken = 0;
    return ok;
}

}  // namespace

void ReadAheadAttach(FileHandle file) {
    Ahead.File = file;
    Ahead.Attached = true;
    Ahead.Valid = false;
}

void ReadAheadDetach(FileHandle file) {
    if (ReadAheadOwns(file)) Ahead.Attached = false;
}

bool ReadAheadOwns(FileHandle file) { return Ahead.Attached && Ahead.File == file; }

bool ReadAheadRead(void* dst, uint32_t n, uint32_t* got) {
    uint8_t* out = static_cast<uint8_t*>(dst);
    *got = 0;
    while (n > 0) {
        if (!Ahead.Valid || Ahead.Taken == Ahead.Fill) {
            if (Ahead.Valid && Ahead.Fill < BlockSize) return true;  // the end of the file
            if (!Refill()) return false;
            if (Ahead.Fill == 0) return true;
        }
        uint32_t run = Ahead.Fill - Ahead.Taken < n ? Ahead.Fill - Ahead.Taken : n;
        std::memcpy(out, Ahead.Data + Ahead.Taken, run);
        Ahead.Taken += run;
        out += run;
        *got += run;
        n -= run;
    }
    return true;
}

bool ReadAheadTake(void* dst, uint32_t n) {
    if (!Ahead.Valid || Ahead.Fill - Ahead.Taken < n) return false;
    std::memcpy(dst, Ahead.Data + Ahead.Taken, n);
    Ahead.Taken += n;
    return true;
}

bool ReadAheadSeek(uint32_t offset) {
    if (Ahead.Valid && offset >= Ahead.Start && offset - Ahead.Start <= Ahead.Fill) {
        Ahead.Taken = offset - Ahead.Start;
        return true;
    }
    Ahead.Valid = false;
    return OsSeek(Ahead.File, offset);
}

bool ReadAheadPosition(uint32_t* offset) {
    if (!Ahead.Valid) return OsPosition(Ahead.File, offset);
    *offset = Ahead.Start + Ahead.Taken;
    return true;
}

bool ReadAheadAtEnd() { return Ahead.Attached && Ahead.Valid && Ahead.Taken == Ahead.Fill && Ahead.Fill < BlockSize; }

#include "read/strip_input.h"

#include <cstring>

#include "api/module_state.h"
#include "read/bit_pieces.h"
#include "platform/file.h"
#include "read/reader_state.h"

void ResetStripInput() {
    Reader.StripInput = StripInputRecord{};
    ResetPackBitsDecoder();
    ResetLzwDecoder();
}

namespace {

// Reads n bytes into StripBuffer ending at position 3839.
void LoadPiece(uint32_t n) {
    StripInputRecord& in = Reader.StripInput;
    uint32_t got = 0;
    bool ok = FileRead(Reader.InputFile, Reader.StripBuffer + (StripBufferSize - n), n, &got);
    if (ok && got == n) {
        in.BufferRemaining = static_cast<uint16_t>(n);
    } else {
        Fail(StatusShortTransfer);
    }
}

}  // namespace

void RefillStripBuffer() {
    StripInputRecord& in = Reader.StripInput;
    const ImageDescription& d = Reader.Description;
    if (in.StripRemaining == 0) {
        if (in.NextStrip < d.StripCount) {
            if (!FileSeek(Reader.InputFile, d.StripOffsets[in.NextStrip])) Fail(StatusShortTransfer);
            in.StripRemaining = d.StripByteCounts[in.NextStrip];
            in.NextStrip++;
        } else {
            Fail(StatusDataExhausted);
        }
    }
    if (in.StripRemaining == 0 || StatusCode != StatusOk) return;
    if (in.StripRemaining > StripBufferSize) {
        LoadPiece(StripBufferSize);
        in.StripRemaining -= StripBufferSize;
    } else {
        LoadPiece(in.StripRemaining);
        in.StripRemaining = 0;
    }
}

uint64_t StripBytePosition() {
    const StripInputRecord& in = Reader.StripInput;
    const ImageDescription& d = Reader.Description;
    if (in.NextStrip == 0 || in.NextStrip > d.StripCount || d.StripByteCounts == nullptr) return 0;
    return static_cast<uint64_t>(d.StripByteCounts[in.NextStrip - 1]) - in.StripRemaining -
           in.BufferRemaining;
}

uint64_t StripBitPosition() { return 8 * StripBytePosition() - Reader.StripInput.PendingBitCount; }

void OpenStripAt(uint32_t strip, uint32_t skip) {
    const ImageDescription& d = Reader.Description;
    StripInputRecord& in = Reader.StripInput;
    if (!FileSeek(Reader.InputFile, d.StripOffsets[strip] + skip)) Fail(StatusShortTransfer);
    in.BufferRemaining = 0;
    in.PendingBitCount = 0;
    in.PendingBits = 0;
    in.StripRemaining = d.StripByteCounts[strip] - skip;
    in.NextStrip = strip + 1;
}

namespace {

// The next whole byte of the stream, refilling as needed; false on failure.
inline bool NextRawByte(uint32_t* byte) {
    StripInputRecord& in = Reader.StripInput;
    while (in.BufferRemaining == 0) {
        RefillStripBuffer();
        if (StatusCode != StatusOk) return false;
    }
    *byte = Reader.StripBuffer[StripBufferSize - in.BufferRemaining];
    in.BufferRemaining--;
    return true;
}

}  // namespace

uint32_t ReadBits(uint32_t n) {
    StripInputRecord& in = Reader.StripInput;
    return TakeBitPieces(in.PendingBits, in.PendingBitCount, n, NextRawByte);
}

namespace {

// The next piece of the current strip straight into dst, when dst wants all
// of it and the file layer already holds it: the same bytes as loading the
// piece and copying it on, one copy fewer, and no way to come up short.
// Returns the bytes taken, 0 when the piece must be loaded.
uint32_t TakePieceDirect(uint8_t* dst, uint32_t n) {
    StripInputRecord& in = Reader.StripInput;
    if (dst == nullptr || in.BufferRemaining != 0 || in.StripRemaining == 0) return 0;
    uint32_t piece = in.StripRemaining < StripBufferSize ? in.StripRemaining : StripBufferSize;
    if (n < piece || !FileTakeBuffered(Reader.InputFile, dst, piece)) return 0;
    in.StripRemaining -= piece;
    return piece;
}

}  // namespace

bool TakeRawBytes(uint8_t* dst, uint32_t n) {
    StripInputRecord& in = Reader.StripInput;
    while (n > 0) {
        if (uint32_t direct = TakePieceDirect(dst, n)) {
            dst += direct;
            n -= direct;
            continue;
        }
        while (in.BufferRemaining == 0) {
            RefillStripBuffer();
            if (StatusCode != StatusOk) return false;
        }
        uint32_t run = in.BufferRemaining < n ? in.BufferRemaining : n;
        if (dst != nullptr) {
            std::memcpy(dst, Reader.StripBuffer + (StripBufferSize - in.BufferRemaining), run);
            dst += run;
        }
        in.BufferRemaining = static_cast<uint16_t>(in.BufferRemaining - run);
        n -= run;
    }
    return true;
}

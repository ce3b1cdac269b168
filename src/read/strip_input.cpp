#include "read/strip_input.h"

#include <cstring>

#include "core/module_state.h"
#include "platform/file.h"
#include "read/bit_pieces.h"
#include "read/chunk_map.h"
#include "read/fill_order.h"
#include "read/reader_state.h"

namespace {

// Bytes as they enter the stream: with FillOrder 2 the file fills each byte
// from its least significant bit, and the stream reads from the most.
inline void FixFillOrder(uint8_t* bytes, uint32_t n) {
    if (Reader.Description.FillOrder == 2) ReverseBitsOfBytes(bytes, n);
}

// Reads n bytes into StripBuffer ending at position 3839. A read that comes
// up short at the end of the file ends the strip's bytes there: a strip may
// claim more bytes than the file holds, and its rows may still be complete.
void LoadPiece(uint32_t n) {
    StripInputRecord& in = Reader.StripInput;
    uint8_t* piece = Reader.StripBuffer + (StripBufferSize - n);
    uint32_t got = 0;
    if (!FileRead(Reader.InputFile, piece, n, &got)) return Fail(StatusShortTransfer);
    if (got < n) {
        if (!FileAtEnd(Reader.InputFile)) return Fail(StatusShortTransfer);
        std::memmove(piece + (n - got), piece, got);
        piece += n - got;
        in.FileEnded = 1;
        in.StripRemaining = 0;
    } else {
        in.StripRemaining -= n;
    }
    FixFillOrder(piece, got);
    in.BufferRemaining = static_cast<uint16_t>(got);
}

}  // namespace

bool SeekStripOffset(uint64_t at) { return FileSeek(Reader.InputFile, at); }

void StartAtStrip(uint32_t strip) {
    Reader.StripInput = StripInputRecord{};
    Reader.StripInput.NextStrip = strip;
    Reader.Decoded = DecodedBitsRecord{};
    // The chosen decoder starts afresh with the strip.
    const DecoderRow* decoder = Reader.Decoder;
    if (decoder != nullptr && decoder->StripBegins != nullptr) decoder->StripBegins(strip);
}

void OpenNextStrip() {
    StripInputRecord& in = Reader.StripInput;
    if (in.NextStrip >= ChunkCount()) return Fail(StatusDataExhausted);
    uint32_t k = in.NextStrip;
    StartAtStrip(k + 1);
    if (!SeekStripOffset(ChunkOffset(k))) return Fail(StatusShortTransfer);
    in.StripRemaining = ChunkByteCount(k);
    in.RowsLeft = RowsOfChunk(k);
}

void BeginFileRow() {
    StripInputRecord& in = Reader.StripInput;
    if (in.RowsLeft == 0) OpenNextStrip();
    if (StatusCode != StatusOk) return;
    in.RowsLeft--;
}

void FinishStripRows() {
    const DecoderRow* decoder = Reader.Decoder;
    if (StatusCode == StatusOk && decoder != nullptr && decoder->StripRowsDone != nullptr) decoder->StripRowsDone();
}

void EndStripData() {
    StripInputRecord& in = Reader.StripInput;
    in.PendingBits = 0;
    in.PendingBitCount = 0;
    in.BufferRemaining = 0;
    in.StripRemaining = 0;
    in.FileEnded = 0;
}

void RefillStripBuffer() {
    StripInputRecord& in = Reader.StripInput;
    if (in.StripRemaining == 0) return Fail(in.FileEnded ? StatusShortTransfer : StatusDataExhausted);
    LoadPiece(in.StripRemaining > StripBufferSize ? StripBufferSize : static_cast<uint32_t>(in.StripRemaining));
}

uint64_t StripBytePosition() {
    const StripInputRecord& in = Reader.StripInput;
    const ImageDescription& d = Reader.Description;
    if (in.NextStrip == 0 || in.NextStrip > ChunkCount() || d.StripByteCounts == nullptr) return 0;
    return ChunkByteCount(in.NextStrip - 1) - in.StripRemaining -
           in.BufferRemaining;
}

uint64_t StripBitPosition() { return 8 * StripBytePosition() - Reader.StripInput.PendingBitCount; }

void OpenStripAt(uint32_t strip, uint32_t skip, uint32_t rowsAbove) {
    StripInputRecord& in = Reader.StripInput;
    StartAtStrip(strip + 1);
    if (!SeekStripOffset(ChunkOffset(strip) + skip)) Fail(StatusShortTransfer);
    in.StripRemaining = ChunkByteCount(strip) - skip;
    // The next row begins this one's rows: it takes one of them.
    in.RowsLeft = RowsOfChunk(strip) - rowsAbove;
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

// Up to n of the strip's next bytes straight from what the file layer
// already holds into dst (passed over when dst is null), while StripBuffer
// holds none: the same bytes as loading pieces and copying them on, a copy
// fewer, and no way to come up short. Returns the bytes taken, 0 when a
// piece must be loaded.
uint32_t TakeHeldBytes(uint8_t* dst, uint32_t n) {
    StripInputRecord& in = Reader.StripInput;
    if (in.BufferRemaining != 0 || in.StripRemaining == 0) return 0;
    uint32_t took = FileTakeBuffered(Reader.InputFile, dst, in.StripRemaining < n ? static_cast<uint32_t>(in.StripRemaining) : n);
    if (dst != nullptr) FixFillOrder(dst, took);
    in.StripRemaining -= took;
    return took;
}

// Up to n of the strip's next bytes read straight into dst, while neither
// StripBuffer nor the file layer holds any: the bytes, and the end of the
// strip's bytes where the file ends, that loading pieces would give, without
// passing through StripBuffer. False on failure (status 2).
bool ReadBytesInto(uint8_t* dst, uint32_t n, uint32_t* took) {
    StripInputRecord& in = Reader.StripInput;
    uint32_t want = in.StripRemaining < n ? static_cast<uint32_t>(in.StripRemaining) : n;
    uint32_t got = 0;
    *took = 0;
    if (!FileRead(Reader.InputFile, dst, want, &got)) {
        Fail(StatusShortTransfer);
        return false;
    }
    FixFillOrder(dst, got);
    in.StripRemaining -= got;
    *took = got;
    if (got < want) {
        if (!FileAtEnd(Reader.InputFile)) {
            Fail(StatusShortTransfer);
            return false;
        }
        in.FileEnded = 1;
        in.StripRemaining = 0;
    }
    return true;
}

}  // namespace

uint32_t PassHeldBytes(uint32_t n, uint32_t unit) {
    const StripInputRecord& in = Reader.StripInput;
    if (in.BufferRemaining != 0 || unit == 0) return 0;
    uint32_t held = FileHeldBytes(Reader.InputFile);
    if (held > in.StripRemaining) held = static_cast<uint32_t>(in.StripRemaining);
    if (held > n) held = n;
    return TakeHeldBytes(nullptr, held - held % unit);
}

bool TakeRawBytes(uint8_t* dst, uint32_t n) {
    StripInputRecord& in = Reader.StripInput;
    while (n > 0) {
        if (uint32_t held = TakeHeldBytes(dst, n)) {
            if (dst != nullptr) dst += held;
            n -= held;
            continue;
        }
        if (dst != nullptr && in.BufferRemaining == 0 && in.StripRemaining > 0) {
            uint32_t took = 0;
            if (!ReadBytesInto(dst, n, &took)) return false;
            dst += took;
            n -= took;
            if (took > 0) continue;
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

#include "read/deflate_strip_source.h"

#include <cstring>
#include <new>

#include "core/module_state.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "read/chunk_map.h"
#include "read/deflate_decoder.h"
#include "read/reader_state.h"
#include "read/strip_decoding.h"
#include "read/strip_input.h"

namespace {

// One step of the inflater over the strip's next raw bytes, wherever they
// are: in StripBuffer, in the file layer's block, or loaded first. False
// when the strip's bytes are over or a load failed (its status set).
bool InflateNext(OutSpan out, CodecStep* step) {
    StripInputRecord& in = Reader.StripInput;
    InflateRecord& d = ActiveInflater();
    for (;;) {
        if (in.BufferRemaining != 0) {
            const uint32_t at = StripBufferSize - in.BufferRemaining;
            *step = Inflate(d, ByteSpan{ActiveStripBuffer() + at, in.BufferRemaining}, out);
            in.BufferRemaining = static_cast<uint16_t>(in.BufferRemaining - step->Consumed);
            return true;
        }
        if (StepInPlace<InflateRecord, Inflate>(d, out, step)) return true;
        // Bits the inflater holds may finish the request without new bytes.
        *step = Inflate(d, ByteSpan{ActiveStripBuffer(), 0}, out);
        if (step->Produced != 0 || step->Status != StatusOk || step->Ended) return true;
        RefillStripBuffer();
        if (StatusCode != StatusOk) return false;
    }
}

// Fills the empty stage with up to its size of the rows' bytes. A failure
// on the way stops the fill and waits in Pending; the call's status stays
// clear, since the rows before it are still to be delivered.
void FillStage() {
    DeflateStageRecord& s = ActiveDeflateStage();
    uint64_t want = s.RowBytesLeft < DeflateStageSize ? s.RowBytesLeft : DeflateStageSize;
    s.At = 0;
    s.End = 0;
    while (s.End < want) {
        CodecStep step{0, 0, StatusOk, 0};
        if (!InflateNext(OutSpan{s.Data + s.End, static_cast<size_t>(want - s.End)}, &step)) break;
        s.End += static_cast<uint32_t>(step.Produced);
        if (step.Status != StatusOk) {
            s.Pending = step.Status;
            break;
        }
        if (step.Ended) {
            EndStripData();
            if (s.End < want) RefillStripBuffer();  // sets the status of bytes that are over
            break;
        }
    }
    if (StatusCode != StatusOk) {
        s.Pending = StatusCode;
        ClearStatus();
    }
    s.RowBytesLeft -= s.End;
}

bool StageServes(uint32_t n) {
    const DeflateStageRecord& s = ActiveDeflateStage();
    return s.Data != nullptr && (s.At < s.End || s.Pending != 0 || (n < DeflateStageSize && Reader.Checkpoints.Notes == nullptr));
}

}  // namespace

uint32_t ReadDeflateBits(uint32_t n) { return ReadDecodedBits<InflateRecord, Inflate>(ActiveInflater(), n); }

bool TakeDeflateBytes(uint8_t* dst, uint32_t n) {
    DeflateStageRecord& s = ActiveDeflateStage();
    while (n > 0 && StageServes(n)) {
        if (StatusCode != StatusOk) return false;
        if (s.At == s.End) {
            if (s.Pending != 0) {
                Fail(s.Pending);
                s.Pending = 0;
                return false;
            }
            if (s.RowBytesLeft == 0) break;  // past the rows: as the direct path would
            FillStage();
            if (s.At == s.End && s.Pending == 0) break;
            continue;
        }
        const uint32_t k = s.End - s.At < n ? s.End - s.At : n;
        if (dst != nullptr) {
            std::memcpy(dst, s.Data + s.At, k);
            dst += k;
        }
        s.At += k;
        n -= k;
    }
    if (n == 0) return true;
    return TakeDecodedBytes<InflateRecord, Inflate, true>(ActiveInflater(), dst, n);
}

void StartDeflateStrip(uint32_t strip) {
    if (Reader.Plane > 0 && Reader.PlaneInflaters[Reader.Plane - 1] == nullptr) {
        void* block = MemAlloc(static_cast<uint32_t>(sizeof(InflateRecord)));
        if (block == nullptr) return Fail(StatusNoMemory);
        Reader.PlaneInflaters[Reader.Plane - 1] = new (block) InflateRecord{};
    }
    ResetInflate(ActiveInflater());
    DeflateStageRecord& s = ActiveDeflateStage();
    if (s.Data == nullptr) s.Data = static_cast<uint8_t*>(MemAlloc(DeflateStageSize));  // none: straight into place
    s.At = 0;
    s.End = 0;
    s.Pending = 0;
    s.RowBytesLeft = strip > 0 && strip <= ChunkCount() ? ChunkRowsBytes(strip - 1, 0) : 0;
}

void ReleaseDeflateStage() {
    MemFree(Reader.DeflateStage.Data);
    Reader.DeflateStage = DeflateStageRecord{};
    for (DeflateStageRecord& s : Reader.PlaneDeflateStages) {
        MemFree(s.Data);
        s = DeflateStageRecord{};
    }
    for (InflateRecord*& d : Reader.PlaneInflaters) {
        MemFree(d);
        d = nullptr;
    }
}

void FinishDeflateStrip() {
    // Staged bytes left over belong to no row; a stage that holds none has
    // inflated exactly the rows, and what stopped it is what follows them.
    DeflateStageRecord& s = ActiveDeflateStage();
    if (s.At != s.End) return;
    if (s.Pending != 0) {
        Fail(s.Pending);
        s.Pending = 0;
        return;
    }
    StripInputRecord& in = Reader.StripInput;
    InflateRecord& d = ActiveInflater();
    uint8_t none = 0;
    while (StatusCode == StatusOk) {
        if (in.BufferRemaining == 0) {
            if (in.StripRemaining == 0) return;  // the stream's end is not in the strip
            RefillStripBuffer();
            continue;
        }
        const uint32_t at = StripBufferSize - in.BufferRemaining;
        const CodecStep step = Inflate(d, ByteSpan{ActiveStripBuffer() + at, in.BufferRemaining}, OutSpan{&none, 0});
        in.BufferRemaining = static_cast<uint16_t>(in.BufferRemaining - step.Consumed);
        if (step.Status != StatusOk) return Fail(step.Status);
        if (step.Ended) return EndStripData();
        // Output is due before the end: more data than the rows hold.
        if (step.Consumed == 0) return;
    }
}

bool NoteDeflateState(DecoderCheckpoint& note) {
    const DeflateStageRecord& s = ActiveDeflateStage();
    if (note.Saved == nullptr || Reader.Decoded.PendingBitCount != 0 || s.At != s.End || s.Pending != 0) return false;
    note.Position = StripBytePosition();
    std::memcpy(note.Saved, &ActiveInflater(), sizeof(InflateRecord));
    return true;
}

bool RestoreDeflateState(const DecoderCheckpoint& note, uint32_t strip, uint32_t rowsAbove) {
    if (note.Saved == nullptr || note.Position > UINT32_MAX) return false;
    OpenStripAt(strip, static_cast<uint32_t>(note.Position), rowsAbove);
    std::memcpy(&ActiveInflater(), note.Saved, sizeof(InflateRecord));
    ActiveDeflateStage().RowBytesLeft = ChunkRowsBytes(strip, rowsAbove);
    return true;
}

#include "read/deflate_strip_source.h"

#include <cstring>

#include "core/module_state.h"
#include "read/deflate_decoder.h"
#include "read/reader_state.h"
#include "read/strip_decoding.h"
#include "read/strip_input.h"

uint32_t ReadDeflateBits(uint32_t n) { return ReadDecodedBits<InflateRecord, Inflate>(Reader.Inflater, n); }

// Long requests inflate where the file layer holds the bytes.
bool TakeDeflateBytes(uint8_t* dst, uint32_t n) {
    return TakeDecodedBytes<InflateRecord, Inflate, true>(Reader.Inflater, dst, n);
}

void StartDeflateStrip(uint32_t) { ResetInflate(Reader.Inflater); }

void FinishDeflateStrip() {
    StripInputRecord& in = Reader.StripInput;
    InflateRecord& d = Reader.Inflater;
    uint8_t none = 0;
    while (StatusCode == StatusOk) {
        if (in.BufferRemaining == 0) {
            if (in.StripRemaining == 0) return;  // the stream's end is not in the strip
            RefillStripBuffer();
            continue;
        }
        const uint32_t at = StripBufferSize - in.BufferRemaining;
        const CodecStep step = Inflate(d, ByteSpan{Reader.StripBuffer + at, in.BufferRemaining}, OutSpan{&none, 0});
        in.BufferRemaining = static_cast<uint16_t>(in.BufferRemaining - step.Consumed);
        if (step.Status != StatusOk) return Fail(step.Status);
        if (step.Ended) return EndStripData();
        // Output is due before the end: more data than the rows hold.
        if (step.Consumed == 0) return;
    }
}

bool NoteDeflateState(DecoderCheckpoint& note) {
    if (note.Saved == nullptr || Reader.Decoded.PendingBitCount != 0) return false;
    note.Position = StripBytePosition();
    std::memcpy(note.Saved, &Reader.Inflater, sizeof(InflateRecord));
    return true;
}

bool RestoreDeflateState(const DecoderCheckpoint& note, uint32_t strip, uint32_t rowsAbove) {
    if (note.Saved == nullptr || note.Position > UINT32_MAX) return false;
    OpenStripAt(strip, static_cast<uint32_t>(note.Position), rowsAbove);
    std::memcpy(&Reader.Inflater, note.Saved, sizeof(InflateRecord));
    return true;
}

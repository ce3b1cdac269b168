#include "write/strip_output.h"

#include "core/module_state.h"
#include "write/output_file.h"
#include "write/writer_state.h"

void PlaceStrip() {
    WriterState& w = Writer;
    // Bytes that are the rows' bytes need no encoder's buffer: they are
    // built in the output buffer and written from there.
    w.StripBytes = w.Encoder->SizeKnownAhead ? OutputRoom(w.Layout.StripLimit) : w.RawStrip;
}

void WriteStrip() {
    WriterState& w = Writer;
    // A normal strip is a complete stream; the pieces of a long row continue
    // one stream that EndLongRow closes.
    w.BufferFill = w.Encoder->EncodeStrip(w.BufferFill, !w.LongRows);
    if (StatusCode == StatusOk && !w.LongRows) RecordStrip(w.DataStart + w.BytesWritten, w.BufferFill);
    w.BytesWritten += w.BufferFill;
    w.BufferFill = 0;
    PlaceStrip();
}

void EndLongRow() {
    WriterState& w = Writer;
    if (w.BufferFill > 0) WriteStrip();
    if (StatusCode == StatusOk) w.BytesWritten += w.Encoder->EncodeStrip(0, true);
    // A row holds less than 2^31 bytes and its stream at most 12 bits a
    // byte, so the strip's length fits 32 bits.
    uint64_t length = w.BytesWritten - w.StripStart;
    if (StatusCode == StatusOk) RecordStrip(w.DataStart + w.StripStart, static_cast<uint32_t>(length));
    w.StripStart = w.BytesWritten;
}

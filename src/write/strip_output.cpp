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
    // A normal strip is a complete stream; single-strip pieces continue one
    // stream that the driver closes.
    w.BufferFill = w.Encoder->EncodeStrip(w.BufferFill, !w.SingleStrip);
    if (StatusCode == StatusOk && !w.SingleStrip) RecordStrip(w.DataStart + w.BytesWritten, w.BufferFill);
    w.BytesWritten += w.BufferFill;
    w.BufferFill = 0;
    PlaceStrip();
}

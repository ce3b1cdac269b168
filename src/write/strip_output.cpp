#include "write/strip_output.h"

#include "core/module_state.h"
#include "write/writer_state.h"

void WriteStrip() {
    WriterState& w = Writer;
    // A normal strip is a complete stream; single-strip pieces continue one
    // stream that the driver closes.
    w.BufferFill = w.Encoder->EncodeStrip(w.BufferFill, !w.SingleStrip);
    if (StatusCode == StatusOk && !w.SingleStrip) RecordStrip(w.DataStart + w.BytesWritten, w.BufferFill);
    w.BytesWritten += w.BufferFill;
    w.BufferFill = 0;
}

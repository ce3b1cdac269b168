#include "write/strip_output.h"

#include "core/module_state.h"
#include "tiff/tiff_codes.h"
#include "write/lzw_encoder.h"
#include "write/output_file.h"
#include "write/writer_state.h"

void WriteStrip() {
    WriterState& w = Writer;
    if (w.Description.Compression == CompressionLzw) {
        // A normal strip is a complete code stream; single-strip pieces
        // continue one stream that the driver closes.
        w.BufferFill = LzwCompress(w.BufferFill, !w.SingleStrip);
    } else if (w.BufferFill != 0) {
        WriteOutput(w.RawStrip, w.BufferFill);
    }
    if (StatusCode == StatusOk && !w.SingleStrip) RecordStrip(w.DataStart + w.BytesWritten, w.BufferFill);
    w.BytesWritten += w.BufferFill;
    w.BufferFill = 0;
}

#include "write/output_file.h"

#include <cstring>

#include "core/module_state.h"
#include "platform/file.h"
#include "write/writer_state.h"

namespace {

bool WriteAll(const void* bytes, uint32_t n) {
    uint32_t put = 0;
    if (FileWrite(Writer.OutputFile, bytes, n, &put) && put == n) return true;
    Fail(StatusShortTransfer);
    return false;
}

}  // namespace

bool WriteOutput(const void* bytes, uint32_t n) {
    WriterState& w = Writer;
    if (w.FileEnd + n > LargestFileSize) {
        Fail(StatusMalformed);
        return false;
    }
    if (w.OutputFill + n > OutputBufferSize && !FlushOutput()) return false;
    if (n >= OutputBufferSize) {
        if (!WriteAll(bytes, n)) return false;
    } else {
        std::memcpy(w.OutputBuffer + w.OutputFill, bytes, n);
        w.OutputFill += n;
    }
    w.FileEnd += n;
    return true;
}

bool FlushOutput() {
    WriterState& w = Writer;
    uint32_t fill = w.OutputFill;
    w.OutputFill = 0;
    return fill == 0 || WriteAll(w.OutputBuffer, fill);
}

bool RewriteOutput(uint32_t offset, const void* bytes, uint32_t n) {
    if (!FlushOutput()) return false;
    if (!FileSeek(Writer.OutputFile, offset)) {
        Fail(StatusShortTransfer);
        return false;
    }
    return WriteAll(bytes, n);
}

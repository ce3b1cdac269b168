#include "write/output_file.h"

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
    if (Writer.FileEnd + n > LargestFileSize) {
        Fail(StatusMalformed);
        return false;
    }
    if (!WriteAll(bytes, n)) return false;
    Writer.FileEnd += n;
    return true;
}

bool RewriteOutput(uint32_t offset, const void* bytes, uint32_t n) {
    if (!FileSeek(Writer.OutputFile, offset)) {
        Fail(StatusShortTransfer);
        return false;
    }
    return WriteAll(bytes, n);
}

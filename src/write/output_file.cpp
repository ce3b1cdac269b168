#include "write/output_file.h"

#include "api/module_state.h"
#include "platform/file.h"
#include "write/writer_state.h"

bool WriteOutput(const void* bytes, uint32_t n) {
    uint32_t put = 0;
    if (FileWrite(Writer.OutputFile, bytes, n, &put) && put == n) return true;
    Fail(StatusShortTransfer);
    return false;
}

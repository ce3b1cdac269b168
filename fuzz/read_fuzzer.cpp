// libFuzzer target for the reader: a TIFF file behind a block of call
// options (mode, Reduction, buffer sizes, window, cancel point, fault).
// A broken rule ends the run like a crash, so that libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "read_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string verdict = RunReadCase(data, size);
    if (!verdict.empty()) {
        std::fprintf(stderr, "broken rule: %s\n", verdict.c_str());
        std::abort();
    }
    return 0;
}

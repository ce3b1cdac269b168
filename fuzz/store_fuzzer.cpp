// libFuzzer target for the writer: header fields, colour table, pixels,
// parts and modes, a part that does not fit, and one injected fault.
// A broken rule ends the run like a crash, so that libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "store_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string verdict = RunStoreCase(data, size);
    if (!verdict.empty()) {
        std::fprintf(stderr, "broken rule: %s\n", verdict.c_str());
        std::abort();
    }
    return 0;
}

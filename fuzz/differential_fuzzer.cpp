// libFuzzer target comparing the reader with libtiff: any file both accept
// must give the same bitmap (differential_case.h lists the intended
// differences). A difference ends the run like a crash.
#include <cstdio>
#include <cstdlib>

#include "differential_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string verdict = RunDifferentialCase(data, size);
    if (!verdict.empty()) {
        std::fprintf(stderr, "differs from libtiff: %s\n", verdict.c_str());
        std::abort();
    }
    return 0;
}

// libFuzzer target for the inflater on raw bytes: in pieces as in one call.
#include <cstdio>
#include <cstdlib>

#include "inflate_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string verdict = RunInflateCase(data, size);
    if (!verdict.empty()) {
        std::fprintf(stderr, "broken rule: %s\n", verdict.c_str());
        std::abort();
    }
    return 0;
}

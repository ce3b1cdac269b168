// libFuzzer target for the strip input and its bit sources: raw strip data
// read uncompressed, as PackBits or as LZW, compared with a plain model.
// A broken rule ends the run like a crash, so that libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "decoder_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string verdict = RunDecoderCase(data, size);
    if (!verdict.empty()) {
        std::fprintf(stderr, "broken rule: %s\n", verdict.c_str());
        std::abort();
    }
    return 0;
}

// libFuzzer target for the round trip: a valid bitmap stored in parts and
// read back whole, in bands or through a window gives the same pixels.
// A broken rule ends the run like a crash, so that libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "round_trip_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string verdict = RunRoundTripCase(data, size);
    if (!verdict.empty()) {
        std::fprintf(stderr, "broken rule: %s\n", verdict.c_str());
        std::abort();
    }
    return 0;
}

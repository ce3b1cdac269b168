#include "bench_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void PrintUsage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--quick] [--no-memory | --memory-only | --calls-only] [--only TEXT] [--side both|vortiff|libtiff]\n"
                 "          [--scale N] [--reps N] [--list] [--large-only] [--workers-only]\n"
                 "  --quick      a small subset of the cases, three runs each\n"
                 "  --no-memory  skip the peak-memory report\n"
                 "  --memory-only  the peak-memory report alone\n"
                 "  --calls-only the cost-of-a-call report alone (lock, float guard, callback)\n"
                 "  --only TEXT  only the cases whose name contains TEXT\n"
                 "  --side S     run one side alone (no check of the output; for profilers)\n"
                 "  --scale N    divide each image side by N (mid-size cases for profiling)\n"
                 "  --reps N     runs per side and case (default: 7, 5 or 3 by bitmap size)\n"
                 "  --list       print the case names and stop\n"
                 "  --large-only the band read of a 3.6 GB bitmap (also part of a full run) and a\n"
                 "               5 GB store (BigTIFF; only here: it writes 10 GB)\n"
                 "  --workers-only  serial against parallel strip decoding alone (also part of a full run)\n",
                 program);
}

bool ParseSide(const char* text, Sides* side) {
    if (std::strcmp(text, "both") == 0) *side = Sides::Both;
    else if (std::strcmp(text, "vortiff") == 0) *side = Sides::VortiffOnly;
    else if (std::strcmp(text, "libtiff") == 0) *side = Sides::PeerOnly;
    else return false;
    return true;
}

bool ParsePositive(const char* text, int* value) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 1 || v > 1000) return false;
    *value = static_cast<int>(v);
    return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, BenchOptions* o) {
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (std::strcmp(a, "--quick") == 0) o->Quick = true;
        else if (std::strcmp(a, "--no-memory") == 0) o->Memory = false;
        else if (std::strcmp(a, "--memory-only") == 0) o->MemoryOnly = true;
        else if (std::strcmp(a, "--calls-only") == 0) o->CallsOnly = true;
        else if (std::strcmp(a, "--list") == 0) o->List = true;
        else if (std::strcmp(a, "--large-only") == 0) o->LargeOnly = true;
        else if (std::strcmp(a, "--workers-only") == 0) o->WorkersOnly = true;
        else if (std::strcmp(a, "--only") == 0 && next) o->Only = argv[++i];
        else if (std::strcmp(a, "--side") == 0 && next) ok = ParseSide(argv[++i], &o->Run);
        else if (std::strcmp(a, "--scale") == 0 && next) ok = ParsePositive(argv[++i], &o->Scale);
        else if (std::strcmp(a, "--reps") == 0 && next) ok = ParsePositive(argv[++i], &o->Reps);
        else ok = false;
        if (!ok) {
            PrintUsage(argv[0]);
            return false;
        }
    }
    return true;
}

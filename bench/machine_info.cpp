#include "machine_info.h"

#include <sched.h>
#include <tiffio.h>

#include <fstream>
#include <sstream>
#include <thread>

#ifndef VORTIFF_BENCH_FLAGS
#define VORTIFF_BENCH_FLAGS "(not recorded)"
#endif
#ifndef VORTIFF_BENCH_BUILD_TYPE
#define VORTIFF_BENCH_BUILD_TYPE "(not recorded)"
#endif

std::string CpuModel() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("model name", 0) == 0) {
            size_t colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    }
    return "unknown processor";
}

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return static_cast<int>(std::thread::hardware_concurrency());
}

namespace {

std::string FirstLine(const char* text) {
    std::string s(text);
    size_t end = s.find('\n');
    return end == std::string::npos ? s : s.substr(0, end);
}

}  // namespace

std::string MachineReport() {
    std::ostringstream out;
    out << "Machine:  " << CpuModel() << ", " << UsableCores() << " cores usable ("
        << std::thread::hardware_concurrency() << " logical CPUs); the benchmark runs on one\n";
    out << "Compiler: " << __VERSION__ << ", " << VORTIFF_BENCH_BUILD_TYPE << " " << VORTIFF_BENCH_FLAGS
        << " (library and benchmark alike)\n";
    out << "Peer:     " << FirstLine(TIFFGetVersion()) << "\n";
    return out.str();
}

#include "machine_info.h"

#include <sched.h>
#include <sys/vfs.h>
#include <tiffio.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "target_summary.h"

#ifndef VORTIFF_BENCH_FLAGS
#define VORTIFF_BENCH_FLAGS "(not recorded)"
#endif
#ifndef VORTIFF_BENCH_DLL_CODE
#define VORTIFF_BENCH_DLL_CODE 0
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

// The kinds of file system a temporary folder is usually on.
std::string FileSystemOf(const std::string& folder) {
    struct statfs facts;
    if (statfs(folder.c_str(), &facts) != 0) return "unknown file system";
    switch (static_cast<unsigned long>(facts.f_type)) {
        case 0xEF53: return "ext2/3/4";
        case 0x01021994: return "tmpfs (memory)";
        case 0x58465342: return "xfs";
        case 0x9123683E: return "btrfs";
        case 0x794C7630: return "overlayfs";
        default: break;
    }
    char text[40];
    std::snprintf(text, sizeof text, "file system 0x%lx", static_cast<unsigned long>(facts.f_type));
    return text;
}

const char* Sse2() {
#if defined(__SSE2__)
    return "with SSE2";
#else
    return "without SSE2";
#endif
}

// How the library's code was compiled, as far as it differs between builds.
const char* LibraryCode() {
#if VORTIFF_BENCH_DLL_CODE
    return "library not position-independent, as the Windows DLL";
#else
    return "library position-independent";
#endif
}

}  // namespace

std::string MachineReport(const std::string& folder) {
    std::ostringstream out;
    out << "Machine:  " << CpuModel() << ", " << UsableCores() << " cores usable ("
        << std::thread::hardware_concurrency() << " logical CPUs); the benchmark runs on one\n";
    out << "Compiler: " << __VERSION__ << ", " << VORTIFF_BENCH_BUILD_TYPE << " " << VORTIFF_BENCH_FLAGS
        << " (library and benchmark alike)\n";
    out << "Build:    " << BuildArchitecture() << ", " << Sse2() << ", " << LibraryCode() << "; files in a temporary folder on "
        << FileSystemOf(folder) << ", cached\n";
    out << "Peer:     " << FirstLine(TIFFGetVersion()) << "\n";
    return out.str();
}

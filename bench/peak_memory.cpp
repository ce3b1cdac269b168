#include "peak_memory.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

long StatusFieldKiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    std::string prefix = std::string(key) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    }
    return -1;
}

// Writing 5 to clear_refs sets the peak resident size back to the current one.
bool ResetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

long MeasureHere(const MemoryJob& job) {
    if (!job.Prepare() || !ResetPeak()) return -1;
    long before = StatusFieldKiB("VmHWM");
    if (!job.Run()) return -1;
    long after = StatusFieldKiB("VmHWM");
    return before < 0 || after < 0 ? -1 : after - before;
}

}  // namespace

long PeakGrowthKiB(const MemoryJob& job) {
    int channel[2];
    if (pipe(channel) != 0) return -1;
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        close(channel[0]);
        long result = MeasureHere(job);
        ssize_t sent = write(channel[1], &result, sizeof result);
        _exit(sent == static_cast<ssize_t>(sizeof result) ? 0 : 1);
    }
    close(channel[1]);
    long result = -1;
    if (read(channel[0], &result, sizeof result) != static_cast<ssize_t>(sizeof result)) result = -1;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return result;
}

#include "peak_memory.h"

#include "heap_counter.h"

#include <fcntl.h>
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Read with plain system calls into a stack buffer, so that measuring
// allocates nothing of its own.
long StatusFieldKiB(const char* key) {
    char text[4096];
    int fd = open("/proc/self/status", O_RDONLY);
    if (fd < 0) return -1;
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return -1;
    text[n] = '\0';
    const char* at = std::strstr(text, key);
    return at == nullptr ? -1 : std::strtol(at + std::strlen(key) + 1, nullptr, 10);
}

// Writing 5 to clear_refs sets the peak resident size back to the current one.
bool ResetPeak() {
    int fd = open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0) return false;
    bool ok = write(fd, "5", 1) == 1;
    close(fd);
    return ok;
}

PeakGrowth MeasureHere(const MemoryJob& job) {
    PeakGrowth failed{-1, -1, -1};
    // Also warms this file's own path: a forked child maps pages afresh as it first runs them.
    if (!job.Prepare() || StatusFieldKiB("VmHWM") < 0 || !ResetPeak()) return failed;
    long before = StatusFieldKiB("VmHWM");
    StartHeapCount();
    bool ok = job.Run();
    StopHeapCount();
    long after = StatusFieldKiB("VmHWM");
    if (!ok || before < 0 || after < 0) return failed;
    if (!HeapCountAvailable()) return PeakGrowth{after - before, -1, -1};
    return PeakGrowth{after - before, static_cast<long>(HeapPeakBytes()), static_cast<long>(HeapAllocationCount())};
}

}  // namespace

PeakGrowth MeasurePeakGrowth(const MemoryJob& job) {
    PeakGrowth result{-1, -1, -1};
    int channel[2];
    if (pipe(channel) != 0) return result;
    pid_t child = fork();
    if (child < 0) return result;
    if (child == 0) {
        close(channel[0]);
        result = MeasureHere(job);
        ssize_t sent = write(channel[1], &result, sizeof result);
        _exit(sent == static_cast<ssize_t>(sizeof result) ? 0 : 1);
    }
    close(channel[1]);
    if (read(channel[0], &result, sizeof result) != static_cast<ssize_t>(sizeof result)) result = PeakGrowth{-1, -1, -1};
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return result;
}

namespace {

int AddWritableSegments(struct dl_phdr_info* info, size_t, void* data) {
    if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, "vortiff") == nullptr) return 0;
    long* bytes = static_cast<long*>(data);
    for (int i = 0; i < info->dlpi_phnum; i++) {
        const auto& h = info->dlpi_phdr[i];
        if (h.p_type == PT_LOAD && (h.p_flags & PF_W)) *bytes += static_cast<long>(h.p_memsz);
    }
    return 1;
}

}  // namespace

long LibraryStateBytes() {
    long bytes = 0;
    dl_iterate_phdr(AddWritableSegments, &bytes);
    return bytes;
}

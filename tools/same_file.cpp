/*
 * Asks the system which file each of two paths reaches, and turns a match into the usage error
 * that stops a command before it writes over its input.
 */
#include "same_file.h"

#include <cstdio>

#include "failure_report.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

#if defined(_WIN32)
// Opened for no access at all: enough to ask which file it is.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
    // The backup flag is what lets CreateFileA open a folder as well.
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(h, info) != 0;
    CloseHandle(h);
    return known;
}
#endif

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
#if defined(_WIN32)
    BY_HANDLE_FILE_INFORMATION x, y;
    if (!FileIdentity(a, &x) || !FileIdentity(b, &y)) return false;
    return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
#else
    struct stat x, y;
    // stat follows symbolic links. An output that does not exist yet fails here and counts as a
    // different file.
    if (stat(a.c_str(), &x) != 0 || stat(b.c_str(), &y) != 0) return false;
    // Inode numbers are unique only within one device, so both have to match.
    return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
#endif
}

int RefuseOutputOverInput(const std::string& input, const std::string& output) {
    if (!SameFile(input, output)) return 0;
    std::fprintf(stderr, "vortiff: %s: is the input file itself; give another output name\n", output.c_str());
    return ExitUsage;
}

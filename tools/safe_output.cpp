#include "safe_output.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

#if defined(_WIN32)
// CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any extension: devices in every folder.
bool IsDeviceName(const fs::path& path) {
    std::string base = path.filename().string();
    base = base.substr(0, base.find('.'));
    for (char& c : base) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '1' &&
           base[3] <= '9';
}
#endif

bool IsDirect(const fs::path& target) {
#if defined(_WIN32)
    if (IsDeviceName(target)) return true;
#endif
    std::error_code error;
    const fs::file_status status = fs::status(target, error);
    return fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status);
}

// Whether the system refuses to follow the links of path, by its own rules
// (a link in a sticky world-writable folder under fs.protected_symlinks):
// the tool must not follow what the system would not.
bool LinkRefused(const std::string& path) {
#if defined(_WIN32)
    (void)path;
    return false;
#else
    struct stat reached;
    return stat(path.c_str(), &reached) != 0 && errno != ENOENT;
#endif
}

// The file a link leads to, when it exists; else the name itself.
fs::path FollowLink(const std::string& path) {
    std::error_code error;
    if (!fs::is_symlink(path, error)) return path;
    const fs::path real = fs::canonical(path, error);
    return error ? fs::path(path) : real;
}

std::string NewName(const fs::path& target) {
    static std::random_device random;
    static uint32_t calls = 0;
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(random() ^ (++calls * 0x9E3779B9u)));
    return (target.parent_path() / (std::string(".~vt") + hex + ".tmp")).string();
}

// Exclusively, never through a link, with an existing target's permission bits.
int CreateNew(const std::string& name, const fs::path& target) {
#if defined(_WIN32)
    (void)target;
    return _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    struct stat existing;
    if (fd >= 0 && stat(target.c_str(), &existing) == 0 && fchmod(fd, existing.st_mode & 07777) != 0) {
        close(fd);
        unlink(name.c_str());
        return -1;
    }
    return fd;
#endif
}

bool SyncToDisk(std::FILE* file) {
#if defined(_WIN32)
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) != 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

bool Replace(const std::string& from, const std::string& to) {
#if defined(_WIN32)
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

}  // namespace

std::string OpenSafeOutput(const std::string& path, SafeOutput* output) {
    if (LinkRefused(path)) return std::string("cannot create the file: ") + std::strerror(errno);
    const fs::path target = FollowLink(path);
    output->Target = target.string();
    output->Temp.clear();
    std::error_code error;
    if (fs::is_directory(target, error)) return "cannot create the file: it is a folder";
    if (IsDirect(target)) {
        output->File = std::fopen(path.c_str(), "wb");
    } else {
        int fd = -1;
        for (int attempt = 0; attempt < 64 && fd < 0; attempt++) {
            output->Temp = NewName(target);
            fd = CreateNew(output->Temp, target);
            if (fd < 0 && errno != EEXIST) break;
        }
#if defined(_WIN32)
        output->File = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
#else
        output->File = fd >= 0 ? fdopen(fd, "wb") : nullptr;
#endif
        if (fd >= 0 && output->File == nullptr) std::remove(output->Temp.c_str());
    }
    if (output->File == nullptr) return std::string("cannot create the file: ") + std::strerror(errno);
    return "";
}

bool CommitSafeOutput(SafeOutput* output) {
    bool ok = std::fflush(output->File) == 0 && !std::ferror(output->File);
    if (ok && !output->Temp.empty()) ok = SyncToDisk(output->File);
    ok = std::fclose(output->File) == 0 && ok;
    output->File = nullptr;
    if (output->Temp.empty()) return ok;
    ok = ok && Replace(output->Temp, output->Target);
    if (!ok) std::remove(output->Temp.c_str());
    output->Temp.clear();
    return ok;
}

void DiscardSafeOutput(SafeOutput* output) {
    if (output->File != nullptr) std::fclose(output->File);
    output->File = nullptr;
    if (!output->Temp.empty()) std::remove(output->Temp.c_str());
    output->Temp.clear();
}

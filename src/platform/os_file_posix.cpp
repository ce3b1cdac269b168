// POSIX file calls. Compiled to nothing on Windows.
#ifndef _WIN32
#include "platform/os_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int Descriptor(FileHandle file) { return static_cast<int>(file); }

// Refuses anything but a regular file: reading a directory or a device as a
// TIFF file makes no sense, and a FIFO would block the host.
bool IsRegularFile(int fd) {
    struct stat info;
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool OsOpenRead(const char* name, FileHandle* file) {
    int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    if (!IsRegularFile(fd)) {
        close(fd);
        return false;
    }
    *file = fd;
    return true;
}

bool OsCreate(const char* name, FileHandle* file) {
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    *file = fd;
    return true;
}

bool OsRead(FileHandle file, void* dst, uint32_t n, uint32_t* got) {
    uint8_t* out = static_cast<uint8_t*>(dst);
    uint32_t done = 0;
    while (done < n) {
        ssize_t r = read(Descriptor(file), out + done, n - done);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            *got = done;
            return false;
        }
        if (r == 0) break;
        done += static_cast<uint32_t>(r);
    }
    *got = done;
    return true;
}

bool OsWrite(FileHandle file, const void* src, uint32_t n, uint32_t* put) {
    const uint8_t* in = static_cast<const uint8_t*>(src);
    uint32_t done = 0;
    while (done < n) {
        ssize_t w = write(Descriptor(file), in + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            *put = done;
            return w == 0;
        }
        done += static_cast<uint32_t>(w);
    }
    *put = done;
    return true;
}

bool OsSeek(FileHandle file, uint32_t offset) {
    return lseek(Descriptor(file), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool OsPosition(FileHandle file, uint32_t* offset) {
    off_t at = lseek(Descriptor(file), 0, SEEK_CUR);
    if (at < 0 || static_cast<uint64_t>(at) > UINT32_MAX) return false;
    *offset = static_cast<uint32_t>(at);
    return true;
}

bool OsSize(FileHandle file, uint32_t* size) {
    struct stat info;
    if (fstat(Descriptor(file), &info) != 0 || info.st_size < 0) return false;
    uint64_t length = static_cast<uint64_t>(info.st_size);
    *size = length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length);
    return true;
}

bool OsClose(FileHandle file) { return close(Descriptor(file)) == 0; }

bool OsDelete(const char* name) { return unlink(name) == 0; }

#endif

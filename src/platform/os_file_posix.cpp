// POSIX file calls. Compiled to nothing on Windows.
#ifndef _WIN32
#include "platform/os_file.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

int Descriptor(FileHandle file) { return static_cast<int>(file); }

// Refuses anything but a regular file: reading a directory or a device as a
// TIFF file makes no sense, and a FIFO would block the host.
bool IsRegularFile(int fd) {
    struct stat info;
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// Links followed by hand, so that a link to a file not yet made still
// leads to the place where it will be. A relative link is relative to the
// directory holding it.
constexpr int LinkHopLimit = 40;

bool JoinLinkTarget(FilePath* path, const char* link, size_t linkLength) {
    size_t directoryEnd = 0;
    if (link[0] != '/') {
        for (size_t i = 0; path->Text[i] != '\0'; i++) {
            if (path->Text[i] == '/') directoryEnd = i + 1;
        }
    }
    if (directoryEnd + linkLength > FilePathLimit) return false;
    for (size_t i = 0; i < linkLength; i++) path->Text[directoryEnd + i] = link[i];
    path->Text[directoryEnd + linkLength] = '\0';
    return true;
}

bool FollowLinks(const char* name, FilePath* path) {
    if (!SetFilePath(path, name)) return false;
    for (int hop = 0; hop < LinkHopLimit; hop++) {
        struct stat st;
        if (lstat(path->Text, &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char link[FilePathLimit + 1];
        ssize_t n = readlink(path->Text, link, sizeof link);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof link) return false;
        if (!JoinLinkTarget(path, link, static_cast<size_t>(n))) return false;
    }
    return false;
}

// The replacement keeps the permission bits of the file it replaces, and its
// owner where the system lets the caller give it away.
bool TakeOverMode(int fd, const TargetInfo& info) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    if (st.st_uid != info.Owner || st.st_gid != info.Group) {
        if (fchown(fd, info.Owner, info.Group) != 0) {
            // not ours to give: the replacement keeps the caller's owner
        }
    }
    return fchmod(fd, static_cast<mode_t>(info.Mode)) == 0;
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

bool OsInspectTarget(const char* name, FilePath* target, TargetInfo* info) {
    *info = TargetInfo{TargetMissing, 0, 0, 0};
    if (!FollowLinks(name, target)) return false;
    struct stat st;
    if (lstat(target->Text, &st) != 0) {
        if (errno != ENOENT) return false;
        return true;
    }
    info->Mode = static_cast<uint32_t>(st.st_mode & 07777);
    info->Owner = static_cast<uint32_t>(st.st_uid);
    info->Group = static_cast<uint32_t>(st.st_gid);
    // A file the caller may not write stays as it is, as when it was truncated in place.
    bool writable = faccessat(AT_FDCWD, target->Text, W_OK, AT_EACCESS) == 0;
    info->Kind = S_ISREG(st.st_mode) && writable ? TargetRegular : TargetUnusable;
    return true;
}

CreateOutcome OsCreateNew(const char* name, const TargetInfo& info, FileHandle* file) {
    // Readable too: a file that grows past 4 GiB has its first strip read
    // back and copied to its end.
    int fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno == EEXIST ? CreateNameTaken : CreateFailed;
    if (info.Kind == TargetRegular && !TakeOverMode(fd, info)) {
        close(fd);
        unlink(name);
        return CreateFailed;
    }
    *file = fd;
    return CreateDone;
}

uint32_t OsNameSeed() {
    static uint32_t calls;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    uint32_t seed = static_cast<uint32_t>(now.tv_nsec) ^ static_cast<uint32_t>(now.tv_sec) * 2654435761u;
    seed ^= static_cast<uint32_t>(getpid()) * 40503u;
    return seed ^ (++calls * 0x9E3779B9u);
}

namespace {

// Reads until n bytes came, the file ended or a call failed other than by an
// interruption: at the current position, or at *offset where one is given.
bool ReadUntilDone(FileHandle file, const uint32_t* offset, void* dst, uint32_t n, uint32_t* got) {
    uint8_t* out = static_cast<uint8_t*>(dst);
    uint32_t done = 0;
    while (done < n) {
        ssize_t r = offset != nullptr
                        ? pread(Descriptor(file), out + done, n - done, static_cast<off_t>(*offset) + done)
                        : read(Descriptor(file), out + done, n - done);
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

}  // namespace

bool OsRead(FileHandle file, void* dst, uint32_t n, uint32_t* got) { return ReadUntilDone(file, nullptr, dst, n, got); }

bool OsReadAt(FileHandle file, uint32_t offset, void* dst, uint32_t n, uint32_t* got) {
    return ReadUntilDone(file, &offset, dst, n, got);
}

namespace {

// Row pieces per readv: enough that a call moves a large share of a file of
// short rows, few enough for the stack (4 KiB in 64 bits).
constexpr uint32_t RowsPerCall = 256;
// Bytes per readv, well inside what its signed result can count.
constexpr uint32_t BytesPerCall = 1u << 30;

// The pieces of rows that the next done..n bytes go to, at most RowsPerCall
// of them and BytesPerCall bytes in all; returns how many.
int PlanRowPieces(const RowSpans& rows, uint32_t done, uint32_t n, iovec* pieces) {
    uint32_t row = done / rows.Bytes;
    uint32_t at = done % rows.Bytes;
    uint32_t planned = 0;
    uint32_t limit = n - done < BytesPerCall ? n - done : BytesPerCall;
    int count = 0;
    while (count < static_cast<int>(RowsPerCall) && planned < limit) {
        uint32_t len = rows.Bytes - at < limit - planned ? rows.Bytes - at : limit - planned;
        pieces[count].iov_base = rows.First - static_cast<uintptr_t>(row) * rows.Step + at;
        pieces[count].iov_len = len;
        planned += len;
        count++;
        row++;
        at = 0;
    }
    return count;
}

}  // namespace

bool OsReadRows(FileHandle file, const RowSpans& rows, uint32_t n, uint32_t* got) {
    iovec pieces[RowsPerCall];
    uint32_t done = 0;
    while (done < n) {
        int count = PlanRowPieces(rows, done, n, pieces);
        ssize_t r = readv(Descriptor(file), pieces, count);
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

// Rows of a few hundred bytes already cost readv less than a copy.
uint32_t OsRowReadMinimum() { return 2048; }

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

bool OsSeekEnd(FileHandle file) { return lseek(Descriptor(file), 0, SEEK_END) >= 0; }

bool OsPosition(FileHandle file, uint32_t* offset) {
    off_t at = lseek(Descriptor(file), 0, SEEK_CUR);
    if (at < 0 || static_cast<uint64_t>(at) > UINT32_MAX) return false;
    *offset = static_cast<uint32_t>(at);
    return true;
}

// Linux starts the write-back of a range on request; the sync still waits
// for all of it. Other systems write back when they choose.
void OsStartWriteBack(FileHandle file, uint64_t offset, uint32_t n) {
#if defined(__linux__) && defined(SYNC_FILE_RANGE_WRITE)
    int fd = Descriptor(file);
    // The call takes 64-bit offsets in 32-bit programs too.
    if (sync_file_range(fd, static_cast<int64_t>(offset), static_cast<int64_t>(n), SYNC_FILE_RANGE_WRITE) != 0) {
        // a hint the system declined: the sync before the rename writes it all
    }
#else
    (void)file;
    (void)offset;
    (void)n;
#endif
}

bool OsSync(FileHandle file) { return fsync(Descriptor(file)) == 0; }

bool OsSize(FileHandle file, uint32_t* size) {
    struct stat info;
    if (fstat(Descriptor(file), &info) != 0 || info.st_size < 0) return false;
    uint64_t length = static_cast<uint64_t>(info.st_size);
    *size = length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length);
    return true;
}

bool OsClose(FileHandle file) { return close(Descriptor(file)) == 0; }

bool OsDelete(const char* name) { return unlink(name) == 0; }

bool OsReplace(const char* from, const char* to) { return rename(from, to) == 0; }

#endif

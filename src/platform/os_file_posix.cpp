// POSIX file calls. Compiled to nothing on Windows.
#ifndef _WIN32
// Positions past 4 GiB in 32-bit builds too.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif
#include "platform/os_file.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "platform/posix_descriptor.h"

namespace {

int Descriptor(FileHandle file) { return static_cast<int>(file); }

}  // namespace

// The kind is checked before the open: opening a FIFO would let a writer
// waiting on it go on, only to lose its data when the FIFO closes again. A
// name changed between the check and the open is refused by the second
// check; O_NONBLOCK keeps that open from waiting, and is cleared after it.
bool OsOpenRead(const char* name, FileHandle* file) {
    struct stat before;
    if (stat(name, &before) != 0 || !S_ISREG(before.st_mode)) return false;
    int fd = AboveStandardStreams(open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd < 0) return false;
    struct stat after;
    bool same = fstat(fd, &after) == 0 && S_ISREG(after.st_mode) && after.st_dev == before.st_dev &&
                after.st_ino == before.st_ino;
    if (!same || fcntl(fd, F_SETFL, 0) != 0) {
        close(fd);
        return false;
    }
    *file = fd;
    return true;
}

uint32_t OsProcessId() { return static_cast<uint32_t>(getpid()); }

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
bool ReadUntilDone(FileHandle file, const uint64_t* offset, void* dst, uint32_t n, uint32_t* got) {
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

bool OsReadAt(FileHandle file, uint64_t offset, void* dst, uint32_t n, uint32_t* got) {
    return ReadUntilDone(file, &offset, dst, n, got);
}

namespace {

// Pieces per readv: enough that a call moves a large share of a file of
// short pieces, few enough for the stack (4 KiB in 64 bits).
constexpr uint32_t PiecesPerCall = 256;
// Bytes per readv, well inside what its signed result can count.
constexpr uint32_t BytesPerCall = 1u << 30;

// The places that the next done..n bytes go to, at most PiecesPerCall
// of them and BytesPerCall bytes in all; returns how many.
int PlanPieces(const StridedPieces& pieces, uint32_t done, uint32_t n, iovec* vectors) {
    uint32_t piece = done / pieces.Bytes;
    uint32_t at = done % pieces.Bytes;
    uint32_t planned = 0;
    uint32_t limit = n - done < BytesPerCall ? n - done : BytesPerCall;
    int count = 0;
    while (count < static_cast<int>(PiecesPerCall) && planned < limit) {
        uint32_t len = pieces.Bytes - at < limit - planned ? pieces.Bytes - at : limit - planned;
        vectors[count].iov_base = pieces.First - static_cast<uintptr_t>(piece) * pieces.Step + at;
        vectors[count].iov_len = len;
        planned += len;
        count++;
        piece++;
        at = 0;
    }
    return count;
}

}  // namespace

bool OsReadStrided(FileHandle file, const StridedPieces& pieces, uint32_t n, uint32_t* got) {
    iovec vectors[PiecesPerCall];
    uint32_t done = 0;
    while (done < n) {
        int count = PlanPieces(pieces, done, n, vectors);
        ssize_t r = readv(Descriptor(file), vectors, count);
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

// Pieces of a few hundred bytes already cost readv less than a copy.
uint32_t OsStridedReadMinimum() { return 2048; }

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

static_assert(sizeof(off_t) == 8, "file positions need 64 bits");

bool OsSeek(FileHandle file, uint64_t offset) {
    if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
    return lseek(Descriptor(file), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool OsSeekEnd(FileHandle file) { return lseek(Descriptor(file), 0, SEEK_END) >= 0; }

bool OsPosition(FileHandle file, uint64_t* offset) {
    off_t at = lseek(Descriptor(file), 0, SEEK_CUR);
    if (at < 0) return false;
    *offset = static_cast<uint64_t>(at);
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

bool OsSize(FileHandle file, uint64_t* size) {
    struct stat info;
    if (fstat(Descriptor(file), &info) != 0 || info.st_size < 0) return false;
    *size = static_cast<uint64_t>(info.st_size);
    return true;
}

bool OsClose(FileHandle file) { return close(Descriptor(file)) == 0; }

#endif

/*
 * Reads and writes whole files with bare system calls, to show what the same bytes cost without
 * any library. Both write floors share CreateAndWrite and differ in what follows: one just closes
 * the file, the other syncs, closes and renames it. FileBytes combines FileSize and ReadFloorOnce
 * to load a file.
 */
#include "io_floor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::vector<uint8_t> bytes(FileSize(path));
    // An empty file and an unreadable one both give an empty vector.
    if (bytes.empty() || !ReadFloorOnce(path, bytes.data(), bytes.size())) return std::vector<uint8_t>();
    return bytes;
}

size_t FileSize(const std::string& path) {
    struct stat facts;
    if (stat(path.c_str(), &facts) != 0 || facts.st_size < 0) return 0;
    return static_cast<size_t>(facts.st_size);
}

namespace {

// Creates path afresh and writes bytes in chunks; the descriptor, or -1.
int CreateAndWrite(const std::string& path, const std::vector<uint8_t>& bytes) {
    // O_EXCL makes the call fail if the path exists, so a run never overwrites and a leftover file
    // must be removed first.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        size_t chunk = std::min(FloorWriteChunk, bytes.size() - done);
        ssize_t n = write(fd, bytes.data() + done, chunk);
        // A short write counts as failure and is not continued.
        ok = n == static_cast<ssize_t>(chunk);
        done += chunk;
    }
    if (ok) return fd;
    close(fd);
    return -1;
}

}  // namespace

bool WriteFloorOnce(const std::string& path, const std::vector<uint8_t>& bytes) {
    int fd = CreateAndWrite(path, bytes);
    return fd >= 0 && close(fd) == 0;
}

bool SyncedWriteFloorOnce(const std::string& temporary, const std::string& target, const std::vector<uint8_t>& bytes) {
    int fd = CreateAndWrite(temporary, bytes);
    if (fd < 0) return false;
    bool synced = fsync(fd) == 0;
    // close stands first so that the descriptor is released even when fsync failed; the rename
    // happens only after both succeeded.
    return close(fd) == 0 && synced && rename(temporary.c_str(), target.c_str()) == 0;
}

bool ReadFloorOnce(const std::string& path, uint8_t* buffer, size_t capacity) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    size_t done = 0;
    // Starts positive so that a capacity of 0, where read is never called, counts as success.
    ssize_t n = 1;
    // Each call asks for all the room left, so a cached file comes in one.
    while (done < capacity && (n = read(fd, buffer + done, capacity - done)) > 0) done += static_cast<size_t>(n);
    close(fd);
    return n >= 0;
}

// Descriptors the library opens for itself on POSIX systems.
#pragma once
#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Moves a new descriptor of the library's own above 0 to 2: with a host's
// standard output closed, as in a daemon, descriptor 1 would be the next
// one, and the host's printf would land in the library's file. Returns the
// descriptor to use, or -1 (errno kept) when fd was -1 or could not move.
inline int AboveStandardStreams(int fd) {
    if (fd < 0 || fd > 2) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int error = errno;
    close(fd);
    errno = error;
    return moved;
}

#endif

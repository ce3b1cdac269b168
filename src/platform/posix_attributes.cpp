// The mode, owner, ACL and extended attributes a replacement keeps. An ACL
// is the extended attribute system.posix_acl_access, so copying the
// attributes copies it; its mask is the mode's group bits, so the fchmod
// after it sets the mask the target had and no more. A new file that took
// an ACL from its folder's default where the target had none loses it.
// Compiled to nothing on Windows.
#ifndef _WIN32
// The same struct stat as the other POSIX files, whatever the build.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif
#include "platform/posix_attributes.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "platform/memory.h"

#if defined(__linux__)
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#endif

namespace {

#if defined(__linux__)

const char AccessAcl[] = "system.posix_acl_access";

// The largest list of names and the largest value the kernel hands out.
constexpr uint32_t ListRoom = 65536;
constexpr uint32_t ValueRoom = 65536;

bool IsAccessAcl(const char* name) { return std::strcmp(name, AccessAcl) == 0; }

// One attribute from `from` to `to`. Any but the ACL may be refused (a
// security label, a trusted attribute the caller may not set): the file
// keeps what the system gives it.
bool CopyAttribute(int from, int to, const char* name, char* value) {
    ssize_t n = fgetxattr(from, name, value, ValueRoom);
    bool copied = n >= 0 && fsetxattr(to, name, value, static_cast<size_t>(n), 0) == 0;
    return copied || !IsAccessAcl(name);
}

bool CopyListed(int from, int to, char* room, ssize_t listed) {
    char* value = room + ListRoom;
    bool hadAcl = false;
    for (ssize_t at = 0; at < listed; at += static_cast<ssize_t>(std::strlen(room + at)) + 1) {
        const char* name = room + at;
        hadAcl = hadAcl || IsAccessAcl(name);
        if (!CopyAttribute(from, to, name, value)) return false;
    }
    return hadAcl || fremovexattr(to, AccessAcl) == 0 || errno == ENODATA || errno == ENOTSUP;
}

bool CopyAttributes(int from, int to) {
    ssize_t size = flistxattr(from, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    if (size == 0) return fremovexattr(to, AccessAcl) == 0 || errno == ENODATA || errno == ENOTSUP;
    char* room = static_cast<char*>(MemAlloc(ListRoom + ValueRoom));
    if (room == nullptr) return false;
    ssize_t listed = flistxattr(from, room, ListRoom);
    bool ok = listed >= 0 && CopyListed(from, to, room, listed);
    MemFree(room);
    return ok;
}

#else

bool CopyAttributes(int, int) { return true; }

#endif

}  // namespace

bool IsPinned(int fd) {
#if defined(__linux__) && defined(FS_IOC_GETFLAGS)
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return false;  // a file system without such flags
    return (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
#else
    (void)fd;
    return false;
#endif
}

bool MayOverrideOwners() {
#if defined(__linux__)
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) return geteuid() == 0;
    return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
#else
    return geteuid() == 0;
#endif
}

bool TakeOverFile(int from, const struct stat& st, int to) {
    struct stat mine;
    if (fstat(to, &mine) != 0) return false;
    bool ownerKept = mine.st_uid == st.st_uid;
    bool groupKept = mine.st_gid == st.st_gid;
    if (!ownerKept || !groupKept) {
        if (fchown(to, st.st_uid, st.st_gid) == 0) {
            ownerKept = groupKept = true;
        } else if (!groupKept && fchown(to, static_cast<uid_t>(-1), st.st_gid) == 0) {
            groupKept = true;
        }
    }
    if (!CopyAttributes(from, to)) return false;
    mode_t mode = st.st_mode & 07777;
    if (!ownerKept) mode &= static_cast<mode_t>(~S_ISUID);
    if (!groupKept) mode &= static_cast<mode_t>(~S_ISGID);
    return fchmod(to, mode) == 0;
}

#endif

// Where a store's new file is made and how it takes the target's place, on
// POSIX systems. The target's folder is held by a descriptor from the first
// part on, and every later step names files relative to it. Compiled to
// nothing on Windows.
#ifndef _WIN32
// The same struct stat as the other POSIX files, whatever the build.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os_file.h"
#include "platform/posix_attributes.h"
#include "platform/posix_descriptor.h"

namespace {

int Descriptor(FileHandle file) { return static_cast<int>(file); }

// The kernel follows the name's links first, under its own rules (a link in
// a sticky world-writable folder that fs.protected_symlinks forbids, say):
// what it refuses is refused. Only then are the same links read here, to
// learn which folder holds the file they reach, and the file found there
// must be the one the kernel reached. A relative link is relative to the
// folder holding it; a link to a file not yet made leads to where it will be.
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

bool LastLinkTarget(const char* name, FilePath* path) {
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

// The folder part of path (".", "/" or the text before the last '/') and
// the last name; false when there is no last name to replace.
bool SplitPath(const FilePath& path, FilePath* folder, FilePath* base) {
    int32_t cut = -1;
    for (int32_t i = 0; path.Text[i] != '\0'; i++) {
        if (path.Text[i] == '/') cut = i;
    }
    const char* last = path.Text + cut + 1;
    bool dots = last[0] == '.' && (last[1] == '\0' || (last[1] == '.' && last[2] == '\0'));
    if (last[0] == '\0' || dots || !SetFilePath(base, last)) return false;
    if (cut < 0) return SetFilePath(folder, ".");
    if (cut == 0) return SetFilePath(folder, "/");
    for (int32_t i = 0; i < cut; i++) folder->Text[i] = path.Text[i];
    folder->Text[cut] = '\0';
    return true;
}

// A descriptor for the *at calls only: it needs no read right on the folder.
int OpenFolder(const char* folder) {
#ifdef O_PATH
    int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
    return AboveStandardStreams(open(folder, flags));
}

// The checks the rename makes, made before any row: the caller must be
// able to add and remove names in the folder; in a sticky folder, replace
// only its own files (or any, owning the folder or with CAP_FOWNER); and
// neither the folder nor the file may be append-only or immutable.
bool MayRenameIn(int folder, const struct stat* target) {
    if (faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0) return false;
    struct stat here;
    if (fstat(folder, &here) != 0) return false;
    if ((here.st_mode & S_ISVTX) != 0 && target != nullptr) {
        uid_t self = geteuid();
        if (target->st_uid != self && here.st_uid != self && !MayOverrideOwners()) return false;
    }
    int listed = AboveStandardStreams(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listed < 0) return true;  // its flags cannot be read: the rename tells
    bool pinned = IsPinned(listed);
    close(listed);
    return !pinned;
}

// The file must be writable, and readable for its attributes to be copied.
bool MayReplaceFile(int folder, const char* base) {
    if (faccessat(folder, base, W_OK, AT_EACCESS) != 0) return false;
    int fd = AboveStandardStreams(
        openat(folder, base, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (fd < 0) return false;
    bool pinned = IsPinned(fd);
    close(fd);
    return !pinned;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// What the folder holds under base, against what the kernel reached.
bool ExamineTarget(int folder, const char* base, const struct stat* reached, TargetKind* kind) {
    struct stat st;
    bool there = fstatat(folder, base, &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!there && errno != ENOENT) return false;
    if (there != (reached != nullptr) || (there && !SameFile(st, *reached))) return false;
    if (there && !S_ISREG(st.st_mode)) {
        *kind = TargetUnusable;
        return true;
    }
    bool usable = MayRenameIn(folder, there ? &st : nullptr) && (!there || MayReplaceFile(folder, base));
    *kind = !usable ? TargetUnusable : there ? TargetRegular : TargetMissing;
    return true;
}

}  // namespace

bool OsInspectTarget(const char* name, StorePlace* place) {
    struct stat reached;
    bool exists = stat(name, &reached) == 0;
    if (!exists && errno != ENOENT) return false;
    FilePath last;
    FilePath folder;
    if (!LastLinkTarget(name, &last) || !SplitPath(last, &folder, &place->Target)) return false;
    int held = OpenFolder(folder.Text);
    if (held < 0) return false;
    place->Folder = held;
    if (!ExamineTarget(held, place->Target.Text, exists ? &reached : nullptr, &place->Kind)) {
        OsReleasePlace(place);
        return false;
    }
    return true;
}

// Linux makes the file with no name (O_TMPFILE); a file system that cannot
// refuses, and the caller makes a named one. Either is opened for reading
// too: a file that grows past 4 GiB has its first strip read back and copied
// to its end.
bool OsCreateUnnamed(const StorePlace& place, FileHandle* file) {
#if defined(__linux__) && defined(O_TMPFILE)
    int fd = AboveStandardStreams(openat(Descriptor(place.Folder), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
    if (fd < 0) return false;
    *file = fd;
    return true;
#else
    (void)place;
    (void)file;
    return false;
#endif
}

CreateOutcome OsCreateNamed(const StorePlace& place, FileHandle* file) {
    int fd = AboveStandardStreams(openat(Descriptor(place.Folder), place.NewName.Text,
                                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
    if (fd < 0) return errno == EEXIST ? CreateNameTaken : CreateFailed;
    *file = fd;
    return CreateDone;
}

// The target's metadata as it is just before the rename, so that a change
// made while the image was written is kept. A target gone meanwhile (or now
// a link, which the rename replaces) leaves the new file as it was made.
bool OsTakeOverTarget(const StorePlace& place, FileHandle file) {
    int folder = Descriptor(place.Folder);
    struct stat named;
    // Anything but a regular file (a FIFO put there meanwhile) is not opened.
    if (fstatat(folder, place.Target.Text, &named, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISREG(named.st_mode)) return true;
    int target = AboveStandardStreams(
        openat(folder, place.Target.Text, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (target < 0) return errno == ENOENT || errno == ELOOP;
    struct stat st;
    bool ok = fstat(target, &st) == 0 && (!S_ISREG(st.st_mode) || TakeOverFile(target, st, Descriptor(file)));
    close(target);
    return ok;
}

// The unnamed file gets its name through the /proc link to it, which needs
// no privilege; without /proc, AT_EMPTY_PATH, which needs CAP_DAC_READ_SEARCH.
CreateOutcome OsNameUnnamed(const StorePlace& place, FileHandle file) {
#if defined(__linux__)
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", Descriptor(file));
    int folder = Descriptor(place.Folder);
    if (linkat(AT_FDCWD, self, folder, place.NewName.Text, AT_SYMLINK_FOLLOW) == 0) return CreateDone;
    if (errno == EEXIST) return CreateNameTaken;
    if (linkat(Descriptor(file), "", folder, place.NewName.Text, AT_EMPTY_PATH) == 0) return CreateDone;
    return errno == EEXIST ? CreateNameTaken : CreateFailed;
#else
    (void)place;
    (void)file;
    return CreateFailed;
#endif
}

bool OsReplace(const StorePlace& place) {
    int folder = Descriptor(place.Folder);
    return renameat(folder, place.NewName.Text, folder, place.Target.Text) == 0;
}

bool OsDeleteNew(const StorePlace& place) { return unlinkat(Descriptor(place.Folder), place.NewName.Text, 0) == 0; }

// Library descriptors are never 0 to 2 (a record zeroed at load holds 0).
void OsReleasePlace(StorePlace* place) {
    if (place->Folder > 2) close(Descriptor(place->Folder));
    place->Folder = NoFile;
}

#endif

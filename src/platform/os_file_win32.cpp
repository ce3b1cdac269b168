// Win32 file calls. Compiled to nothing elsewhere.
#ifdef _WIN32
#include "platform/os_file.h"

#include <windows.h>

#include "platform/device_names.h"
#include "platform/replace_win32.h"
#include "platform/target_path_win32.h"

namespace {

HANDLE Handle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

bool Wrap(HANDLE h, FileHandle* file) {
    if (h == INVALID_HANDLE_VALUE) return false;
    *file = reinterpret_cast<FileHandle>(h);
    return true;
}

// A link (or other reparse point): the file it leads to is the one to
// replace. Opening it with no access asks for its final name only.
bool InspectLinkTarget(const char* name, FilePath* target, TargetKind* kind) {
    HANDLE h = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool disk = GetFileType(h) == FILE_TYPE_DISK;
    DWORD length = GetFinalPathNameByHandleA(h, target->Text, FilePathLimit + 1, FILE_NAME_NORMALIZED);
    BY_HANDLE_FILE_INFORMATION facts;
    bool known = GetFileInformationByHandle(h, &facts) != 0;
    CloseHandle(h);
    if (length == 0 || length > FilePathLimit || !known) return false;
    DWORD refused = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE;
    *kind = disk && (facts.dwFileAttributes & refused) == 0 ? TargetRegular : TargetUnusable;
    return true;
}

}  // namespace

// FILE_SHARE_DELETE: a store elsewhere may put a new file in this one's
// place while it is read; the reader keeps the old bytes, and neither fails.
bool OsOpenRead(const char* name, FileHandle* file) {
    HANDLE h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return false;
    }
    return Wrap(h, file);
}

// No folder is held here: Target is the name made absolute (the current
// folder may change between the parts of an image; file dialogs change it),
// or a link's final path.
bool OsInspectTarget(const char* name, StorePlace* place) {
    place->Folder = NoFile;
    place->Kind = TargetMissing;
    FilePath* target = &place->Target;
    if (IsReservedDeviceName(name)) {
        place->Kind = TargetUnusable;
        return SetFilePath(target, name);
    }
    if (!AbsoluteTargetPath(name, target)) return false;
    DWORD attributes = GetFileAttributesA(target->Text);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        FilePath link = *target;
        return InspectLinkTarget(link.Text, target, &place->Kind);
    }
    // A read-only file stays as it is, as when it was truncated in place.
    bool usable = (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)) == 0;
    place->Kind = usable ? TargetRegular : TargetUnusable;
    return true;
}

// Windows has no unnamed files: the new file always has its name.
bool OsCreateUnnamed(const StorePlace&, FileHandle*) { return false; }

CreateOutcome OsNameUnnamed(const StorePlace&, FileHandle) { return CreateFailed; }

// Hidden until it takes the target's place, which then gives it the
// target's attributes (OsReplace).
CreateOutcome OsCreateNamed(const StorePlace& place, FileHandle* file) {
    // Readable too: a file that grows past 4 GiB has its first strip read
    // back and copied to its end.
    HANDLE h = CreateFileA(place.NewName.Text, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? CreateNameTaken : CreateFailed;
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return CreateFailed;
    }
    *file = reinterpret_cast<FileHandle>(h);
    return CreateDone;
}

// Done by OsReplace, on the closed file.
bool OsTakeOverTarget(const StorePlace&, FileHandle) { return true; }

// The target's metadata is taken over once the new file is closed, just
// before the rename (replace_win32.h).
bool OsReplace(const StorePlace& place) { return ReplaceTarget(place.NewName.Text, place.Target.Text); }

bool OsDeleteNew(const StorePlace& place) { return DeleteFileA(place.NewName.Text) != 0; }

void OsReleasePlace(StorePlace* place) { place->Folder = NoFile; }

uint32_t OsProcessId() { return static_cast<uint32_t>(GetCurrentProcessId()); }

uint32_t OsNameSeed() {
    static uint32_t calls;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    uint32_t seed = static_cast<uint32_t>(now.QuadPart) ^ static_cast<uint32_t>(now.QuadPart >> 32) * 2654435761u;
    seed ^= static_cast<uint32_t>(GetCurrentProcessId()) * 40503u ^ GetTickCount();
    return seed ^ (++calls * 0x9E3779B9u);
}

bool OsRead(FileHandle file, void* dst, uint32_t n, uint32_t* got) {
    DWORD done = 0;
    BOOL ok = ReadFile(Handle(file), dst, n, &done, nullptr);
    *got = ok ? done : 0;
    return ok != 0;
}

// A read at an offset on a handle opened for synchronous access: it ends
// with the file pointer after the bytes read. Reading from the end of the
// file is not a failure: nothing comes.
bool OsReadAt(FileHandle file, uint64_t offset, void* dst, uint32_t n, uint32_t* got) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD done = 0;
    BOOL ok = ReadFile(Handle(file), dst, n, &done, &at);
    if (!ok && GetLastError() == ERROR_HANDLE_EOF) {
        *got = 0;
        return true;
    }
    *got = ok ? done : 0;
    return ok != 0;
}

bool OsReadStrided(FileHandle file, const StridedPieces& pieces, uint32_t n, uint32_t* got) {
    uint32_t done = 0;
    while (done < n) {
        uint32_t piece = done / pieces.Bytes;
        uint32_t at = done % pieces.Bytes;
        uint32_t len = pieces.Bytes - at < n - done ? pieces.Bytes - at : n - done;
        DWORD came = 0;
        if (!ReadFile(Handle(file), pieces.First - static_cast<uintptr_t>(piece) * pieces.Step + at, len, &came, nullptr)) {
            *got = done;
            return false;
        }
        done += came;
        if (came < len) break;
    }
    *got = done;
    return true;
}

// One call per piece: only pieces of a read-ahead block's size pay for it.
uint32_t OsStridedReadMinimum() { return 32768; }

bool OsWrite(FileHandle file, const void* src, uint32_t n, uint32_t* put) {
    DWORD done = 0;
    BOOL ok = WriteFile(Handle(file), src, n, &done, nullptr);
    *put = ok ? done : 0;
    return ok != 0;
}

bool OsSeek(FileHandle file, uint64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(Handle(file), to, nullptr, FILE_BEGIN) != 0;
}

bool OsSeekEnd(FileHandle file) {
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    return SetFilePointerEx(Handle(file), zero, nullptr, FILE_END) != 0;
}

bool OsPosition(FileHandle file, uint64_t* offset) {
    LARGE_INTEGER zero, at;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(Handle(file), zero, &at, FILE_CURRENT)) return false;
    if (at.QuadPart < 0) return false;
    *offset = static_cast<uint64_t>(at.QuadPart);
    return true;
}

// Windows has no call that starts a range's write-back and returns:
// FlushFileBuffers at the end writes and waits for it all.
void OsStartWriteBack(FileHandle, uint64_t, uint32_t) {}

bool OsSync(FileHandle file) { return FlushFileBuffers(Handle(file)) != 0; }

bool OsSize(FileHandle file, uint64_t* size) {
    LARGE_INTEGER length;
    if (!GetFileSizeEx(Handle(file), &length) || length.QuadPart < 0) return false;
    *size = static_cast<uint64_t>(length.QuadPart);
    return true;
}

bool OsClose(FileHandle file) { return CloseHandle(Handle(file)) != 0; }

#endif

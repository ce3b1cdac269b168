// Win32 file calls. Compiled to nothing elsewhere.
#ifdef _WIN32
#include "platform/os_file.h"

#include <windows.h>

#include "platform/device_names.h"

namespace {

HANDLE Handle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

bool Wrap(HANDLE h, FileHandle* file) {
    if (h == INVALID_HANDLE_VALUE) return false;
    *file = reinterpret_cast<FileHandle>(h);
    return true;
}

// A link (or other reparse point): the file it leads to is the one to
// replace. Opening it with no access asks for its final name only.
bool InspectLinkTarget(const char* name, FilePath* target, TargetInfo* info) {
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
    info->Kind = disk && (facts.dwFileAttributes & refused) == 0 ? TargetRegular : TargetUnusable;
    return true;
}

}  // namespace

bool OsOpenRead(const char* name, FileHandle* file) {
    HANDLE h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return false;
    }
    return Wrap(h, file);
}

bool OsInspectTarget(const char* name, FilePath* target, TargetInfo* info) {
    *info = TargetInfo{TargetMissing, 0, 0, 0};
    if (IsReservedDeviceName(name)) {
        info->Kind = TargetUnusable;
        return SetFilePath(target, name);
    }
    DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
        return SetFilePath(target, name);
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return InspectLinkTarget(name, target, info);
    // A read-only file stays as it is, as when it was truncated in place.
    bool usable = (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)) == 0;
    info->Kind = usable ? TargetRegular : TargetUnusable;
    return SetFilePath(target, name);
}

CreateOutcome OsCreateNew(const char* name, const TargetInfo&, FileHandle* file) {
    // Readable too: a file that grows past 4 GiB has its first strip read
    // back and copied to its end.
    HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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
bool OsReadAt(FileHandle file, uint32_t offset, void* dst, uint32_t n, uint32_t* got) {
    OVERLAPPED at{};
    at.Offset = offset;
    DWORD done = 0;
    BOOL ok = ReadFile(Handle(file), dst, n, &done, &at);
    if (!ok && GetLastError() == ERROR_HANDLE_EOF) {
        *got = 0;
        return true;
    }
    *got = ok ? done : 0;
    return ok != 0;
}

bool OsReadRows(FileHandle file, const RowSpans& rows, uint32_t n, uint32_t* got) {
    uint32_t done = 0;
    while (done < n) {
        uint32_t row = done / rows.Bytes;
        uint32_t at = done % rows.Bytes;
        uint32_t len = rows.Bytes - at < n - done ? rows.Bytes - at : n - done;
        DWORD came = 0;
        if (!ReadFile(Handle(file), rows.First - static_cast<uintptr_t>(row) * rows.Step + at, len, &came, nullptr)) {
            *got = done;
            return false;
        }
        done += came;
        if (came < len) break;
    }
    *got = done;
    return true;
}

// One call per row: only rows of a read-ahead block's size pay for it.
uint32_t OsRowReadMinimum() { return 32768; }

bool OsWrite(FileHandle file, const void* src, uint32_t n, uint32_t* put) {
    DWORD done = 0;
    BOOL ok = WriteFile(Handle(file), src, n, &done, nullptr);
    *put = ok ? done : 0;
    return ok != 0;
}

bool OsSeek(FileHandle file, uint32_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(Handle(file), to, nullptr, FILE_BEGIN) != 0;
}

bool OsSeekEnd(FileHandle file) {
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    return SetFilePointerEx(Handle(file), zero, nullptr, FILE_END) != 0;
}

bool OsPosition(FileHandle file, uint32_t* offset) {
    LARGE_INTEGER zero, at;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(Handle(file), zero, &at, FILE_CURRENT)) return false;
    if (at.QuadPart < 0 || static_cast<uint64_t>(at.QuadPart) > UINT32_MAX) return false;
    *offset = static_cast<uint32_t>(at.QuadPart);
    return true;
}

// Windows has no call that starts a range's write-back and returns:
// FlushFileBuffers at the end writes and waits for it all.
void OsStartWriteBack(FileHandle, uint64_t, uint32_t) {}

bool OsSync(FileHandle file) { return FlushFileBuffers(Handle(file)) != 0; }

bool OsSize(FileHandle file, uint32_t* size) {
    LARGE_INTEGER length;
    if (!GetFileSizeEx(Handle(file), &length) || length.QuadPart < 0) return false;
    uint64_t bytes = static_cast<uint64_t>(length.QuadPart);
    *size = bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
    return true;
}

bool OsClose(FileHandle file) { return CloseHandle(Handle(file)) != 0; }

bool OsDelete(const char* name) { return DeleteFileA(name) != 0; }

bool OsReplace(const char* from, const char* to) {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

#endif

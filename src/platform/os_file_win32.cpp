// Win32 file calls. Compiled to nothing elsewhere.
#ifdef _WIN32
#include "platform/os_file.h"

#include <windows.h>

namespace {

HANDLE Handle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

bool Wrap(HANDLE h, FileHandle* file) {
    if (h == INVALID_HANDLE_VALUE) return false;
    *file = reinterpret_cast<FileHandle>(h);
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

bool OsCreate(const char* name, FileHandle* file) {
    HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return Wrap(h, file);
}

bool OsRead(FileHandle file, void* dst, uint32_t n, uint32_t* got) {
    DWORD done = 0;
    BOOL ok = ReadFile(Handle(file), dst, n, &done, nullptr);
    *got = ok ? done : 0;
    return ok != 0;
}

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

bool OsPosition(FileHandle file, uint32_t* offset) {
    LARGE_INTEGER zero, at;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(Handle(file), zero, &at, FILE_CURRENT)) return false;
    if (at.QuadPart < 0 || static_cast<uint64_t>(at.QuadPart) > UINT32_MAX) return false;
    *offset = static_cast<uint32_t>(at.QuadPart);
    return true;
}

bool OsSize(FileHandle file, uint32_t* size) {
    LARGE_INTEGER length;
    if (!GetFileSizeEx(Handle(file), &length) || length.QuadPart < 0) return false;
    uint64_t bytes = static_cast<uint64_t>(length.QuadPart);
    *size = bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
    return true;
}

bool OsClose(FileHandle file) { return CloseHandle(Handle(file)) != 0; }

bool OsDelete(const char* name) { return DeleteFileA(name) != 0; }

#endif

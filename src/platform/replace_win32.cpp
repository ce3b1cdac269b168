#ifdef _WIN32
#include "platform/replace_win32.h"

#include <windows.h>

#include "platform/side_file_name.h"

namespace {

// Scanners, indexers and thumbnailers hold files open for tens of
// milliseconds; a second covers them without stalling the host for long.
constexpr DWORD RetryMilliseconds = 1000;
constexpr DWORD RetryPause = 20;

// The attributes the replacement takes from its target; the others belong
// to the new bytes (compression, sparseness) or cannot be set this way.
constexpr DWORD KeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Errors that mean someone else has the target (or the new file) open now.
bool HeldByAnother(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

void TakeCreationTime(const char* from, const char* to) {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE target = CreateFileA(to, FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (target == INVALID_HANDLE_VALUE) return;
    FILETIME created;
    bool known = GetFileTime(target, &created, nullptr, nullptr) != 0;
    CloseHandle(target);
    if (!known) return;
    HANDLE made = CreateFileA(from, FILE_WRITE_ATTRIBUTES, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (made == INVALID_HANDLE_VALUE) return;
    SetFileTime(made, &created, nullptr, nullptr);
    CloseHandle(made);
}

// The owner can be given away only with a privilege most callers lack; then
// the group and DACL alone, then the DACL alone. Where none of it can be
// set the new file keeps what its folder gives it, as before.
void TakeSecurity(const char* from, const char* to) {
    SECURITY_INFORMATION wanted = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD needed = 0;
    GetFileSecurityA(to, wanted, nullptr, 0, &needed);
    if (needed == 0) return;
    HANDLE heap = GetProcessHeap();
    void* descriptor = HeapAlloc(heap, 0, needed);
    if (descriptor == nullptr) return;
    if (GetFileSecurityA(to, wanted, descriptor, needed, &needed)) {
        const SECURITY_INFORMATION tries[] = {wanted, GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                              DACL_SECURITY_INFORMATION};
        for (SECURITY_INFORMATION what : tries) {
            if (SetFileSecurityA(from, what, descriptor)) break;
        }
    }
    HeapFree(heap, 0, descriptor);
}

// Whether every handle open on the target lets others delete it, as the
// library's own reads do: then it may be renamed, though not replaced.
bool OpenOnlySharingDelete(const char* to) {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE h = CreateFileA(to, DELETE, share, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

// A file that is open cannot be replaced by a rename, even where its
// readers share deletion (short of the newest systems' POSIX-style
// renames): it is renamed aside first, then the new file
// takes its name, and the old one goes once its readers close it. The
// name is missing between the two renames; should the second fail, the
// old file gets its name back.
bool ReplaceAside(const char* from, const char* to) {
    FilePath aside;
    if (!SideFileName(to, GetTickCount() ^ (GetCurrentProcessId() * 2654435761u), &aside)) return false;
    if (!MoveFileExA(to, aside.Text, MOVEFILE_WRITE_THROUGH)) return false;
    if (!MoveFileExA(from, to, MOVEFILE_WRITE_THROUGH)) {
        MoveFileExA(aside.Text, to, MOVEFILE_WRITE_THROUGH);
        return false;
    }
    DeleteFileA(aside.Text);
    return true;
}

}  // namespace

bool ReplaceTarget(const char* from, const char* to) {
    DWORD attributes = GetFileAttributesA(to);
    bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists) {
        TakeCreationTime(from, to);
        TakeSecurity(from, to);
    }
    // Last, since a read-only or system attribute could stand in the way of the rest.
    DWORD kept = exists ? attributes & KeptAttributes : 0;
    if (!SetFileAttributesA(from, kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL)) return false;
    DWORD start = GetTickCount();
    for (;;) {
        if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        DWORD error = GetLastError();
        if (!HeldByAnother(error)) return false;
        if (GetTickCount() - start >= RetryMilliseconds) {
            // Held open all along, by readers that let others delete it (a
            // band read): renamed aside instead, now that waiting is over.
            return error == ERROR_ACCESS_DENIED && exists && OpenOnlySharingDelete(to) && ReplaceAside(from, to);
        }
        Sleep(RetryPause);
    }
}

#endif

#ifdef _WIN32
#include "platform/target_path_win32.h"

#include <windows.h>

#include "platform/name_text.h"
#include "platform/side_file_name.h"

namespace {

// Where the folder part ends: after the last separator, 0 when there is none.
// The text is walked by the ANSI code page's characters, so that the second
// byte of a double-byte character is never taken for a backslash.
uint32_t FolderEnd(const char* path) {
    uint32_t end = 0;
    UINT codePage = GetACP();
    for (const char* p = path; *p != '\0';) {
        const char* next = CharNextExA(static_cast<WORD>(codePage), p, 0);
        if (next == p) break;
        if (next == p + 1 && (*p == '\\' || *p == '/')) end = static_cast<uint32_t>(next - path);
        p = next;
    }
    return end;
}

uint32_t Characters(const char* text, uint32_t bytes) {
    char16_t units[FilePathLimit];
    return DecodeName(text, bytes, units, FilePathLimit);
}

bool Fits(const char* path, uint32_t folderEnd) {
    uint32_t folder = Characters(path, folderEnd);
    uint32_t whole = NameCharacters(path, SystemNameBytes);
    return folder != UINT32_MAX && whole != UINT32_MAX && whole <= SystemNameCharacters &&
           folder + SideNameCharacters <= SystemNameCharacters;
}

// The folder's short form in place of its long one, where that is shorter.
void UseShortFolder(FilePath* target, uint32_t folderEnd) {
    if (folderEnd < 2) return;
    FilePath folder;
    for (uint32_t i = 0; i < folderEnd; i++) folder.Text[i] = target->Text[i];
    folder.Text[folderEnd] = '\0';
    FilePath shortFolder;
    DWORD n = GetShortPathNameA(folder.Text, shortFolder.Text, FilePathLimit + 1);
    if (n == 0 || n >= folderEnd) return;
    const char* name = target->Text + folderEnd;
    uint32_t nameBytes = 0;
    while (name[nameBytes] != '\0') nameBytes++;
    // n < folderEnd: the shorter whole fits where the longer did.
    FilePath shorter;
    for (uint32_t i = 0; i < n; i++) shorter.Text[i] = shortFolder.Text[i];
    for (uint32_t i = 0; i <= nameBytes; i++) shorter.Text[n + i] = name[i];
    *target = shorter;
}

}  // namespace

bool AbsoluteTargetPath(const char* name, FilePath* target) {
    DWORD n = GetFullPathNameA(name, FilePathLimit + 1, target->Text, nullptr);
    if (n == 0 || n > FilePathLimit) return false;
    uint32_t folderEnd = FolderEnd(target->Text);
    if (!Fits(target->Text, folderEnd)) UseShortFolder(target, folderEnd);
    return true;
}

#endif

// The interface's rule for the names hosts pass: zero-terminated 8-bit names
// of at most 259 characters (MAX_PATH less its terminator, as the DLL's hosts
// know it), on every system, counted as the system counts them: on Windows
// a double-byte character is one. A longer name is refused whole: its first
// 259 characters would name another file.
#pragma once
#include <cstdint>

#include "platform/name_text.h"

constexpr uint32_t HostNameCharacters = 259;
// Bytes that many characters may need (three per character in a UTF-8 code page).
constexpr uint32_t HostNameBytes = 3 * HostNameCharacters;

struct FileNameCopy {
    char Text[HostNameBytes + 1];
};

// False (copy empty) for a null or empty name, or one longer than
// HostNameCharacters characters: none of them names a file.
inline bool CopyFileName(const char* name, FileNameCopy* copy) {
    copy->Text[0] = '\0';
    if (name == nullptr || name[0] == '\0') return false;
    uint32_t characters = NameCharacters(name, HostNameBytes);
    if (characters == UINT32_MAX || characters > HostNameCharacters) return false;
    uint32_t i = 0;
    for (; name[i] != '\0'; i++) copy->Text[i] = name[i];
    copy->Text[i] = '\0';
    return true;
}

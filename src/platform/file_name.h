// Hosts pass zero-terminated 8-bit names of at most 259 characters, counted
// as the system counts them (name_text.h): on Windows a double-byte
// character is one. A longer name is refused whole: its first 259
// characters would name another file.
#pragma once
#include <cstdint>

#include "platform/name_text.h"

constexpr uint32_t FileNameLimit = NameCharacterLimit;

struct FileNameCopy {
    char Text[NameByteLimit + 1];
};

// False (copy empty) for a null or empty name, or one longer than
// FileNameLimit characters: none of them names a file.
inline bool CopyFileName(const char* name, FileNameCopy* copy) {
    copy->Text[0] = '\0';
    if (name == nullptr || name[0] == '\0') return false;
    uint32_t characters = NameCharacters(name);
    if (characters == UINT32_MAX || characters > FileNameLimit) return false;
    uint32_t i = 0;
    for (; name[i] != '\0'; i++) copy->Text[i] = name[i];
    copy->Text[i] = '\0';
    return true;
}

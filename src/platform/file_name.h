// Hosts pass zero-terminated 8-bit names of at most 259 characters. A longer
// name is refused whole: its first 259 characters would name another file.
#pragma once
#include <cstdint>

constexpr uint32_t FileNameLimit = 259;

struct FileNameCopy {
    char Text[FileNameLimit + 1];
};

// False (copy empty) for a null or empty name, or one longer than
// FileNameLimit: none of them names a file.
inline bool CopyFileName(const char* name, FileNameCopy* copy) {
    copy->Text[0] = '\0';
    if (name == nullptr || name[0] == '\0') return false;
    uint32_t i = 0;
    for (; name[i] != '\0'; i++) {
        if (i == FileNameLimit) {
            copy->Text[0] = '\0';
            return false;
        }
        copy->Text[i] = name[i];
    }
    copy->Text[i] = '\0';
    return true;
}

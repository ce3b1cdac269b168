// Hosts pass zero-terminated 8-bit names of which at most the first 259
// characters are used; the copy is what the file layer opens.
#pragma once
#include <cstdint>

constexpr uint32_t FileNameLimit = 259;

struct FileNameCopy {
    char Text[FileNameLimit + 1];
};

inline void CopyFileName(const char* name, FileNameCopy* copy) {
    uint32_t i = 0;
    if (name != nullptr) {
        for (; i < FileNameLimit && name[i] != '\0'; i++) copy->Text[i] = name[i];
    }
    copy->Text[i] = '\0';
}

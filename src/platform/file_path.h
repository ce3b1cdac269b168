// A path the file layer works out itself (a link's target, a new file's
// name), which may be longer than the names hosts pass in.
#pragma once
#include <cstdint>

constexpr uint32_t FilePathLimit = 1023;

struct FilePath {
    char Text[FilePathLimit + 1];
};

// Copies text into path; false (path empty) when it does not fit.
inline bool SetFilePath(FilePath* path, const char* text) {
    uint32_t i = 0;
    for (; text[i] != '\0'; i++) {
        if (i == FilePathLimit) {
            path->Text[0] = '\0';
            return false;
        }
        path->Text[i] = text[i];
    }
    path->Text[i] = '\0';
    return true;
}

#include "platform/side_file_name.h"

namespace {

bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

}  // namespace

bool SideFileName(const char* target, uint32_t seed, FilePath* out) {
    uint32_t directoryEnd = 0;
    for (uint32_t i = 0; target[i] != '\0'; i++) {
        if (i == FilePathLimit) return false;
        if (IsSeparator(target[i])) directoryEnd = i + 1;
    }
    const char prefix[] = ".~vt";
    const char suffix[] = ".tmp";
    const uint32_t added = (sizeof prefix - 1) + 8 + (sizeof suffix - 1);
    if (directoryEnd + added > FilePathLimit) return false;
    char* p = out->Text;
    for (uint32_t i = 0; i < directoryEnd; i++) *p++ = target[i];
    for (const char* s = prefix; *s != '\0'; s++) *p++ = *s;
    for (int shift = 28; shift >= 0; shift -= 4) *p++ = "0123456789abcdef"[(seed >> shift) & 0xF];
    for (const char* s = suffix; *s != '\0'; s++) *p++ = *s;
    *p = '\0';
    return true;
}

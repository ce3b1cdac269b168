#include "platform/side_file_name.h"

#include "platform/name_text.h"

namespace {

bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

// Characters a whole path may hold. Windows' 8-bit file functions take
// MAX_PATH, counted in decoded characters, except for "\\?\" names.
uint32_t PathCharacterRoom(const char* target) {
#ifdef _WIN32
    bool verbatim = target[0] == '\\' && target[1] == '\\' && target[2] == '?' && target[3] == '\\';
    return verbatim ? FilePathLimit : SystemNameCharacters;
#else
    (void)target;
    return FilePathLimit;
#endif
}

char* PutText(char* p, const char* text) {
    while (*text != '\0') *p++ = *text++;
    return p;
}

char* PutHex(char* p, uint32_t seed, uint32_t digits) {
    for (uint32_t d = digits; d > 0; d--) *p++ = "0123456789abcdef"[(seed >> (4 * (d - 1))) & 0xF];
    return p;
}

}  // namespace

bool SideFileName(const char* target, uint32_t seed, FilePath* out) {
    uint32_t directoryEnd = 0;
    for (uint32_t i = 0; target[i] != '\0'; i++) {
        if (i >= FilePathLimit) return false;
        if (IsSeparator(target[i])) directoryEnd = i + 1;
        // A double-byte character's second byte may look like a backslash.
        if (IsLeadByte(target[i]) && target[i + 1] != '\0') i++;
    }
    char16_t units[FilePathLimit];
    uint32_t directoryCharacters = DecodeName(target, directoryEnd, units, FilePathLimit);
    uint32_t room = PathCharacterRoom(target);
    if (directoryCharacters == UINT32_MAX || directoryCharacters >= room) return false;
    uint32_t left = room - directoryCharacters;
    // The name's characters are ASCII: one byte each.
    if (directoryEnd + (left < SideNameCharacters ? left : SideNameCharacters) > FilePathLimit) return false;
    char* p = out->Text;
    for (uint32_t i = 0; i < directoryEnd; i++) *p++ = target[i];
    if (left >= SideNameCharacters) {
        p = PutText(PutHex(PutText(p, ".~vt"), seed, 8), ".tmp");
    } else if (left >= 2) {
        p = PutHex(PutText(p, "~"), seed, left - 1 < 8 ? left - 1 : 8);
    } else {
        p = PutHex(p, seed, 1);
    }
    *p = '\0';
    return true;
}

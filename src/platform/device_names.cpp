#include "platform/device_names.h"

#include "platform/name_text.h"

namespace {

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\' || c == u':'; }

bool IsSlash(char16_t c) { return c == u'/' || c == u'\\'; }

// The last component's base: up to its first dot or colon, trailing spaces dropped.
uint32_t BaseLength(const char16_t* component, uint32_t n) {
    uint32_t length = 0;
    while (length < n && component[length] != u'.' && component[length] != u':') length++;
    while (length > 0 && component[length - 1] == u' ') length--;
    return length;
}

bool BaseIs(const char16_t* base, uint32_t length, const char* word) {
    uint32_t i = 0;
    for (; word[i] != '\0'; i++) {
        if (i == length || Upper(base[i]) != static_cast<char16_t>(word[i])) return false;
    }
    return i == length;
}

// Windows takes the Latin-1 superscripts one to three for port digits too.
bool IsPortDigit(char16_t c) { return (c >= u'1' && c <= u'9') || c == u'\u00B9' || c == u'\u00B2' || c == u'\u00B3'; }

bool IsNumberedPort(const char16_t* base, uint32_t length) {
    if (length != 4 || !IsPortDigit(base[3])) return false;
    return BaseIs(base, 3, "COM") || BaseIs(base, 3, "LPT");
}

}  // namespace

bool IsReservedDeviceUnits(const char16_t* path, uint32_t n) {
    if (n >= 4 && IsSlash(path[0]) && IsSlash(path[1]) && path[2] == u'.' && IsSlash(path[3])) return true;
    uint32_t last = 0;
    for (uint32_t i = 0; i + 1 < n; i++) {
        if (IsSeparator(path[i])) last = i + 1;
    }
    uint32_t length = BaseLength(path + last, n - last);
    static const char* const words[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* word : words) {
        if (BaseIs(path + last, length, word)) return true;
    }
    return IsNumberedPort(path + last, length);
}

bool IsReservedDeviceName(const char* path) {
    uint32_t bytes = 0;
    while (path[bytes] != '\0') {
        // No name this long reaches the file functions at all.
        if (bytes == SystemNameBytes) return false;
        bytes++;
    }
    char16_t units[SystemNameBytes];
    uint32_t n = DecodeName(path, bytes, units, SystemNameBytes);
    // Text that does not decode names nothing the system could open.
    return n != UINT32_MAX && IsReservedDeviceUnits(units, n);
}

/*
 * Decides from a path's spelling alone whether it reaches a device, asking nothing of the system.
 * A device-namespace prefix settles it first; otherwise the last component is cut to its base and
 * compared with the fixed words, then with the numbered ports. The base travels as pointer and
 * length, since it is not terminated where it ends.
 */
#include "platform/device_names.h"

#include <cstdint>

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

// The last component's base: up to its first dot or colon, trailing spaces dropped.
uint32_t BaseLength(const char* component) {
    uint32_t n = 0;
    while (component[n] != '\0' && component[n] != '.' && component[n] != ':') n++;
    while (n > 0 && component[n - 1] == ' ') n--;
    return n;
}

bool BaseIs(const char* base, uint32_t length, const char* word) {
    uint32_t i = 0;
    for (; word[i] != '\0'; i++) {
        // The length test goes first, so base is not read past its end.
        if (i == length || Upper(base[i]) != word[i]) return false;
    }
    return i == length;
}

bool IsNumberedPort(const char* base, uint32_t length) {
    if (length != 4 || base[3] < '1' || base[3] > '9') return false;
    return BaseIs(base, 3, "COM") || BaseIs(base, 3, "LPT");
}

}  // namespace

bool IsReservedDeviceName(const char* path) {
    bool slash0 = path[0] == '\\' || path[0] == '/';
    bool slash1 = slash0 && (path[1] == '\\' || path[1] == '/');
    if (slash1 && path[2] == '.' && (path[3] == '\\' || path[3] == '/')) return true;
    const char* last = path;
    for (const char* p = path; *p != '\0'; p++) {
        // A colon ending the path starts no component: for "nul:" last stays on "nul" and
        // BaseLength stops at the colon.
        if (IsSeparator(*p) && p[1] != '\0') last = p + 1;
    }
    uint32_t n = BaseLength(last);
    static const char* const words[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* word : words) {
        if (BaseIs(last, n, word)) return true;
    }
    return IsNumberedPort(last, n);
}

// The ANSI code page's decoding, exactly as the 8-bit file functions do it.
#ifdef _WIN32
#include "platform/name_text.h"

#include <windows.h>

uint32_t DecodeName(const char* text, uint32_t bytes, char16_t* units, uint32_t room) {
    if (bytes == 0) return 0;
    if (bytes > INT32_MAX || room > INT32_MAX) return UINT32_MAX;
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 units");
    int n = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(bytes), reinterpret_cast<wchar_t*>(units),
                                static_cast<int>(room));
    return n > 0 ? static_cast<uint32_t>(n) : UINT32_MAX;
}

bool IsLeadByte(char c) { return IsDBCSLeadByte(static_cast<BYTE>(c)) != 0; }

uint32_t NameCharacters(const char* text, uint32_t mostBytes) {
    uint32_t bytes = 0;
    while (text[bytes] != '\0') {
        if (bytes == mostBytes) return UINT32_MAX;
        bytes++;
    }
    if (bytes == 0) return 0;
    int n = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(bytes), nullptr, 0);
    return n > 0 ? static_cast<uint32_t>(n) : UINT32_MAX;
}

#endif

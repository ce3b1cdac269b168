// Names are bytes to POSIX systems: one unit per byte.
#ifndef _WIN32
#include "platform/name_text.h"

uint32_t DecodeName(const char* text, uint32_t bytes, char16_t* units, uint32_t room) {
    if (bytes > room) return UINT32_MAX;
    for (uint32_t i = 0; i < bytes; i++) units[i] = static_cast<unsigned char>(text[i]);
    return bytes;
}

bool IsLeadByte(char) { return false; }

uint32_t NameCharacters(const char* text, uint32_t mostBytes) {
    uint32_t bytes = 0;
    while (text[bytes] != '\0') {
        if (bytes == mostBytes) return UINT32_MAX;
        bytes++;
    }
    return bytes;
}

#endif

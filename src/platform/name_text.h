// A name as the system reads it. Windows decodes an 8-bit name in the ANSI
// code page into UTF-16 before anything else looks at it, so a double-byte
// character is one character whose second byte may be '\\', and the
// MAX_PATH limit counts those characters, not bytes. Elsewhere a name is
// its bytes.
#pragma once
#include <cstdint>

// The longest name, in the system's characters, that Windows' 8-bit file
// functions take (MAX_PATH less its terminator).
constexpr uint32_t SystemNameCharacters = 259;
// Bytes that many characters may need (three per character in a UTF-8 code page).
constexpr uint32_t SystemNameBytes = 3 * SystemNameCharacters;

// Decodes bytes bytes of text into at most room units; returns how many
// units it gave, or UINT32_MAX when the text does not decode or fit.
uint32_t DecodeName(const char* text, uint32_t bytes, char16_t* units, uint32_t room);
// Whether c begins a double-byte character in the system's code page (the
// next byte is its second, whatever its value); never elsewhere.
bool IsLeadByte(char c);
// The characters text holds, as DecodeName counts them; UINT32_MAX when it
// does not decode or holds more than mostBytes bytes.
uint32_t NameCharacters(const char* text, uint32_t mostBytes);

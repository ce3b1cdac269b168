// Fetching the values of one directory entry, in order: from the entry itself
// when they fit its 4-byte value field, else from successive file positions
// starting at the offset the field holds. Status 5 for a type that is not
// BYTE, SHORT or LONG (RATIONAL or LONG for resolutions), 2 on a short read.
#pragma once
#include <cstdint>

uint32_t NextEntryValue(const uint8_t* entry);
uint32_t NextRationalHalf(const uint8_t* entry);

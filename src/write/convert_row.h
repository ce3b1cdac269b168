// Turns one bitmap row into TIFF bytes at StripBytes.
#pragma once
#include <cstdint>

// Appends the TIFF bytes of the bitmap row at row to the open strip,
// handing it to WriteStrip whenever it is full; stops at a non-zero status.
void ConvertRow(const uint8_t* row);

// Windows keeps some names for devices in every directory: CON, PRN, AUX,
// NUL, COM1 to COM9 and LPT1 to LPT9 (the digits also as the superscripts
// ¹ ² ³), whatever the case, with or without an extension ("nul.tif"), and
// also names in the device namespace ("\\.\x"). Opening one reaches the
// device, not a file, so a store must not.
#pragma once
#include <cstdint>

// The name as the system reads it (name_text.h): on Windows the ANSI code
// page's characters, so that a double-byte character's second byte is
// never taken for a separator.
bool IsReservedDeviceName(const char* path);
// The same check over decoded UTF-16 units.
bool IsReservedDeviceUnits(const char16_t* path, uint32_t n);

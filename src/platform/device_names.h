// Windows keeps some names for devices in every directory: CON, PRN, AUX,
// NUL, COM1 to COM9 and LPT1 to LPT9, whatever the case, with or without an
// extension ("nul.tif"), and also names in the device namespace ("\\.\x").
// Opening one reaches the device, not a file, so a store must not.
#pragma once

bool IsReservedDeviceName(const char* path);

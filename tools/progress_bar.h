// The library's progress callback for the tool: a one-line bar on stderr
// (when enabled) and the way a Ctrl-C reaches the library.
#pragma once
#include <string>

#include "vortiff.h"

// Begins a bar for one operation; enabled is false when stderr is not a
// terminal or the user asked for quiet.
void StartProgress(const std::string& label, bool enabled);

// Maps the library's fraction of the next call into [base, base + share]
// of the whole operation (a store in parts makes one call per part).
void SetProgressShare(double base, double share);

// Passed to ReadTIFF and StoreTIFF: returns 0 once Ctrl-C was pressed.
uint8_t VORTIFF_CALL ReportProgress(float fraction);

// Removes the bar so that the next message starts on a clean line.
void EndProgress();

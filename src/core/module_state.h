// Module-wide state shared by reader and writer: the status of the call in
// progress (or the last one; core/status.h), the host's progress callback,
// and the window that SetTIFFWindow stores for ReadTIFF's window mode. All
// zero at load.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "vortiff.h"

// As the host set it; each window read clips a copy of its own.
struct ReadWindowRecord {
    uint32_t FirstColumn;
    uint32_t LastColumn;
    uint32_t FirstRow;
    uint32_t LastRow;
};

extern ProgressCallback StoredProgress;
extern ReadWindowRecord ReadWindow;

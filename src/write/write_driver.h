// The body of the exported StoreTIFF.
#pragma once
#include <cstdint>

#include "vortiff.h"

struct StoreRequest {
    const char* FileName;
    uint8_t Mode;
    TIFFExtraInfo ExtraInfo;
    const uint8_t* Header;
    const uint8_t* Bits;
    ProgressCallback Progress;
};

uint32_t RunStore(const StoreRequest& request);
// Ends an open multi-part image without a call: its new file is closed and
// removed, the target untouched, the strip list released.
void AbandonStore();

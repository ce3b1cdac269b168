// The body of the exported ReadTIFF.
#pragma once
#include <cstdint>

#include "vortiff.h"

struct ReadRequest {
    const char* FileName;
    uint8_t Mode;
    int32_t Reduction;
    int32_t* BufferSize;
    TIFFExtraInfo* ExtraInfo;
    uint8_t* Header;
    uint8_t* Bits;
    ProgressCallback Progress;
};

uint32_t RunRead(const ReadRequest& request);
// Ends an open band read without a call: closes the file, releases the tables.
void AbandonRead();

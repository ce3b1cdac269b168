// One ReadTIFF call with buffers of exactly the size it needs, so that
// AddressSanitizer catches any write past them.
#pragma once
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "vortiff.h"

struct ReadOutcome {
    uint32_t Status = 0xFFFFFFFF;
    int32_t BufferSize = 0;
    TIFFExtraInfo Extra{};
    std::vector<uint8_t> Header;  // 40 bytes + colour table
    std::vector<uint8_t> Bits;

    int32_t Width() const;
    int32_t Height() const;
    uint16_t BitCount() const;
    int32_t XPelsPerMeter() const;
    int32_t YPelsPerMeter() const;
};

// Mode 0 on path.
ReadOutcome QueryTiff(const std::string& path, int32_t reduction = 1);
constexpr int32_t QueriedSize = INT32_MIN;
// Mode 0 to learn the size, then the given mode with a Bits buffer of exactly
// that size (or of bufferSize bytes, *BufferSize = bufferSize) and a Header
// buffer of 40 + 4 * entries bytes.
ReadOutcome ReadTiff(const std::string& path, uint32_t mode = ModeTopDown, int32_t reduction = 1,
                     int32_t bufferSize = QueriedSize, ProgressCallback progress = nullptr);
// Mode 3 for the next band, Bits of bufferSize bytes.
ReadOutcome ReadNextBand(int32_t bufferSize, ProgressCallback progress = nullptr);
// A close request on the reader side.
uint32_t CloseReadSide();
// The colour-table entries a depth has.
uint32_t PaletteEntries(uint16_t bitCount);

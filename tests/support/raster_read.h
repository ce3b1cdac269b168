// ReadTIFF calls through the bound exports with buffers of exactly the size
// the call may fill, each on the heap of its own, so that AddressSanitizer
// stops any write past them. Buffers start filled with a marker byte, so
// bytes the reader should have written (row padding among them) and did not
// show up in comparisons.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "raster_bitmap.h"
#include "vortiff.h"

namespace peerread {

struct ReadOutcome {
    uint32_t Result = 0;
    int32_t BufferSize = 0;  // the value at BufferSize after the call
    TIFFExtraInfo Extra{};
    VortiffBitmapInfoHeader Header{};
    std::vector<uint8_t> ColorTable;  // the bytes after the 40-byte header
    Bitmap Image;                     // shape from the header, bytes the whole Bits buffer
};

// The byte every buffer holds before a call.
constexpr uint8_t UnwrittenByte = 0xA5;

// Mode 0: a 40-byte Header buffer and no Bits.
ReadOutcome QueryRead(const std::string& path, int32_t reduction = 1);
// Any other mode: Bits of exactly bufferSize bytes, Header of exactly
// 40 + 4 * tableEntries bytes.
ReadOutcome BufferedRead(const std::string& path, uint32_t mode, int32_t reduction, int32_t bufferSize,
                         uint32_t tableEntries);
// A query, then mode 1 with a Bits buffer of the size it reported.
ReadOutcome WholeRead(const std::string& path, int32_t reduction = 1);
// SetTIFFWindow, then mode 4 with the given exact Bits size.
ReadOutcome WindowRead(const std::string& path, const uint16_t window[4], int32_t bufferSize, uint32_t tableEntries);
// Ends whatever band read a failed test may have left open.
void CloseRead();

}  // namespace peerread

// ReadTIFF calls through Api() (the loaded library's exports, or the linked
// core's functions in the programs that link it) with buffers of exactly the
// size the call may fill, each on the heap of its own, so that AddressSanitizer
// stops any write past them. Every buffer, the ExtraInfo record among them,
// starts filled with UnwrittenByte, so that bytes the reader should have
// written (row padding, fields of the record) and did not show up in
// comparisons.
#pragma once
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "raster_bitmap.h"
#include "vortiff.h"

// The byte every buffer holds before a call.
constexpr uint8_t UnwrittenByte = 0xEE;

struct ReadOutcome {
    uint32_t Status = 0xFFFFFFFF;
    int32_t BufferSize = 0;  // the value at BufferSize after the call
    TIFFExtraInfo Extra{};
    std::vector<uint8_t> Header;  // the whole Header buffer: 40 bytes + colour table
    std::vector<uint8_t> Bits;    // the whole Bits buffer

    int32_t Width() const;
    int32_t Height() const;
    uint16_t BitCount() const;
    int32_t XPelsPerMeter() const;
    int32_t YPelsPerMeter() const;
    // The first 40 bytes of Header as the record they are.
    VortiffBitmapInfoHeader Info() const;
    // The bytes after the 40-byte header.
    std::vector<uint8_t> ColorTable() const;
    // Bits in the shape the header gives.
    peerread::Bitmap Image() const;
};

// Mode 0 on path: a 40-byte Header buffer and no Bits.
ReadOutcome QueryTiff(const std::string& path, int32_t reduction = 1);
constexpr int32_t QueriedSize = INT32_MIN;
// Mode 0 to learn the size, then the given mode (whatever the query said)
// with a Bits buffer of exactly that size (or of bufferSize bytes,
// *BufferSize = bufferSize) and a Header buffer of 40 + 4 * entries bytes.
ReadOutcome ReadTiff(const std::string& path, uint32_t mode = ModeTopDown, int32_t reduction = 1,
                     int32_t bufferSize = QueriedSize, ProgressCallback progress = nullptr);
// Any mode with no query before it: Bits of exactly bufferSize bytes, Header
// of exactly 40 + 4 * tableEntries bytes.
ReadOutcome BufferedRead(const std::string& path, uint32_t mode, int32_t reduction, int32_t bufferSize,
                         uint32_t tableEntries, ProgressCallback progress = nullptr);
// A query, then mode 1 with a Bits buffer of the size it reported; the
// query's outcome when it fails.
ReadOutcome WholeRead(const std::string& path, int32_t reduction = 1);
// SetTIFFWindow, then mode 4 with the given exact Bits size.
ReadOutcome WindowRead(const std::string& path, const uint32_t window[4], int32_t bufferSize, uint32_t tableEntries,
                       ProgressCallback progress = nullptr);
// Mode 3 for the next band, Bits of bufferSize bytes.
ReadOutcome ReadNextBand(int32_t bufferSize, ProgressCallback progress = nullptr);
// A close request on the reader side: ends whatever band read is open. As
// bare as a host can make one: no name, no BufferSize, no ExtraInfo.
uint32_t CloseReadSide(ProgressCallback progress = nullptr);

// A read taken band after band: the window set first when one is given,
// the given mode with no query before it, then mode 3 while more is to
// come, each call into Bits of exactly bufferSize bytes.
struct BandedRead {
    uint32_t Status = 0xFFFFFFFF;
    std::vector<uint8_t> Bits;  // every band's buffer, one after another
};
BandedRead ReadInBands(const std::string& path, uint32_t mode, int32_t reduction, int32_t bufferSize,
                       const uint32_t* window = nullptr);

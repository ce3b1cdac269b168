// The strips of an image as one continuous stream of bytes and bits, loaded
// through the fixed 3,840-byte StripBuffer with one seek per strip.
//
// Between calls: the next byte is StripBuffer[3840 - BufferRemaining] (a
// piece always ends at position 3839); PendingBits holds the PendingBitCount
// (0 to 7) untaken bits of the byte ReadBits is part-way through, at the top.
#pragma once
#include <cstdint>

constexpr uint32_t StripBufferSize = 3840;

struct StripInputRecord {
    uint16_t BufferRemaining;
    uint32_t NextStrip;  // wider than a strip count needs: a row's strip index is never truncated
    uint32_t StripRemaining;
    uint8_t PendingBits;
    uint8_t PendingBitCount;
};

// Starts the stream at strip 0 with nothing pending, and resets both decoders.
void ResetStripInput();
// Loads the next piece; called only when BufferRemaining is 0. Loads nothing
// at a strip of 0 bytes; status 6 when no strip is left, 2 on a short read.
void RefillStripBuffer();
// Bytes of the current strip taken so far, and the same in bits (pending
// bits not counted as taken). 0 before the first strip is opened.
uint64_t StripBytePosition();
uint64_t StripBitPosition();
// Opens strip at byte offset skip (at most its byte count, and the sum
// within 32 bits) with nothing pending; status 2 when the seek fails.
void OpenStripAt(uint32_t strip, uint32_t skip);
// The next n bits (1 to 32), first bit highest. 0 after a failure.
uint32_t ReadBits(uint32_t n);
// The next n bytes into dst (skipped when dst is null), for a stream with no
// bits pending; the same bytes as n calls of ReadBits (8). False on failure.
bool TakeRawBytes(uint8_t* dst, uint32_t n);

// The strips of an image as byte and bit streams, one strip at a time, loaded
// through the fixed 3,840-byte StripBuffer with one seek per strip. Bytes
// taken whole (TakeRawBytes) go from the file layer straight to their place
// while StripBuffer holds none: the same bytes, a copy fewer.
//
// Strips own their rows: the rows of strip k are decoded from the bytes of
// strip k alone, with its decoder started afresh. What a strip holds after
// its rows is dropped, and a strip whose bytes end before its rows do ends
// the read (status 6; 2 when the file itself ends there). So every read mode
// decodes a row from the same bytes, whichever strip it starts at.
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
    uint64_t StripRemaining;  // as wide as the strip tables
    uint32_t RowsLeft;   // rows of the current strip not yet begun; 0: the next row opens strip NextStrip
    uint8_t PendingBits;
    uint8_t PendingBitCount;
    uint8_t FileEnded;   // the file ended inside the current strip
};

// The bits of a decoded byte that the bit stream has taken part of: the
// stream of the strip's decoder (read/strip_decoding.h), where PendingBits
// above is that of the raw stream. Emptied as every strip starts.
struct DecodedBitsRecord {
    uint8_t PendingBits;      // at the top
    uint8_t PendingBitCount;  // 0 to 7
};

// Seeks the input file to a strip table's offset; false when the file layer
// cannot reach it.
bool SeekStripOffset(uint64_t at);
// Starts decoding afresh at the first row of strip `strip`: nothing pending,
// and the chosen decoder (Reader.Decoder) told that a strip begins. A start
// inside a strip decodes the rows above it and drops them (the read driver's
// RowPhase).
void StartAtStrip(uint32_t strip);
// Starts the stream at strip 0 with nothing pending, the decoder told so.
inline void ResetStripInput() { StartAtStrip(0); }
// Called before each file row is decoded: when the current strip has no rows
// left, the next strip is opened (status 6 when the image has no such strip).
// Does nothing once the call has failed.
void BeginFileRow();
// Called once the current strip's last row is decoded: the chosen decoder is
// told, so that it can check what follows its rows (a stream's checksum).
void FinishStripRows();
// Opens strip NextStrip at its first row, which the next BeginFileRow
// begins: the seek, so that a hint of what follows can be given after it.
// Status 6 when the image has no such strip, 2 when the seek fails.
void OpenNextStrip();
// Empties the current strip: nothing pending, nothing buffered, nothing left
// to load (LZW End-of-Information).
void EndStripData();
// Loads the next piece of the current strip; called only when BufferRemaining
// is 0. Loads nothing at the end of the strip's bytes and sets status 6 (2
// when the file ended inside the strip, or on a read refused or cut short).
void RefillStripBuffer();
// Bytes of the current strip taken so far, and the same in bits (pending
// bits not counted as taken). 0 before the first strip is opened.
uint64_t StripBytePosition();
uint64_t StripBitPosition();
// Starts decoding afresh inside strip `strip`, at byte offset skip (at most
// its byte count, the sum within 32 bits), where row rowsAbove of the strip
// begins; the chosen decoder is told that a strip begins. Status 2 when the seek fails.
void OpenStripAt(uint32_t strip, uint32_t skip, uint32_t rowsAbove);
// Uncompressed rows straight from the file: up to `rows` whole rows of
// rowBytes bytes from the start of the next row, into first, first - step,
// and so on, in as few reads as the layout allows: strips that follow one
// another in the file are read as one. Only rows that lie whole inside their
// strip's bytes and inside the file are taken, so the rows it leaves are
// exactly those the byte stream would end on. Returns the rows taken; 0 (and
// nothing moved) when the next row must go through the byte stream. A seek
// or read that fails or comes up short is status 2, with the rows that came
// whole counted.
uint32_t TakeRowRun(uint8_t* first, uintptr_t step, uint32_t rowBytes, uint32_t rows);
// The next n bits (1 to 32), first bit highest. 0 after a failure.
uint32_t ReadBits(uint32_t n);
// The next n bytes into dst (skipped when dst is null), for a stream with no
// bits pending; the same bytes as n calls of ReadBits (8). False on failure.
bool TakeRawBytes(uint8_t* dst, uint32_t n);
// Passes over up to n of the strip's next bytes, a multiple of unit, that the
// file layer already holds, while StripBuffer holds none: no copy, no system
// call, and nothing that could fail. Returns how many (0: nothing moved).
uint32_t PassHeldBytes(uint32_t n, uint32_t unit);

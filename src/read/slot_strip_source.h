// The decoder row's functions over the strip workers' slots
// (slot_strip_source.cpp says how they fall back to the codec's own row).
#pragma once
#include <cstdint>

#include "read/decoder_note.h"

void SlotStripBegins(uint32_t strip);
bool SlotStripBytes(uint8_t* dst, uint32_t n);
uint32_t SlotStripBits(uint32_t n);
// The plan's RowPlaced where workers place rows (read/direct_rows.h).
bool SlotRowPlaced(const uint8_t* row);
bool SlotStripRestore(const DecoderCheckpoint& note, uint32_t strip, uint32_t rowsAbove);
// The current strip's last row is decoded: the codec's own finish runs for a
// strip read serially; a worker ran it already for one out of a clean slot.
void SlotStripRowsDone();
// Test seam's run-ahead: returns once every job the ring has room for is
// done, so that the strips after the first ones the caller reads are
// decoded (and placed) already.
void SlotStripsRunAhead();
// The call's last strip is done with: its job released.
void SlotStripsEnd();

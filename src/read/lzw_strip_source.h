// The decoder table's row for LZW: the raw decoder on the reader's own
// record, Reader.Lzw, fed by the strip input.
#pragma once
#include <cstdint>

#include "read/decoder_note.h"

uint32_t ReadLzwBits(uint32_t n);
// The next n decoded bytes into dst (skipped when dst is null), with no bits
// pending; the same bytes as n calls of ReadLzwBits (8).
bool TakeLzwBytes(uint8_t* dst, uint32_t n);
void StartLzwStrip(uint32_t strip);
// A note holds the bit position of the code after the last Clear (Position),
// the table's next code (State[0]) and the characters of the current string
// still to come (State[1]); the table is rebuilt from the codes after that
// Clear without expanding their strings, and only the string under way at
// the noted row is expanded.
bool NoteLzwState(DecoderCheckpoint& note);
bool RestoreLzwState(const DecoderCheckpoint& note, uint32_t strip, uint32_t rowsAbove);

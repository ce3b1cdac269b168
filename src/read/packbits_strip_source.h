// The decoder table's row for PackBits: the raw decoder on the reader's own
// record, Reader.PackBits, fed by the strip input.
#pragma once
#include <cstdint>

#include "read/decoder_note.h"

uint32_t ReadPackBitsBits(uint32_t n);
// The next n decoded bytes into dst (skipped when dst is null), with no bits
// pending; the same bytes as n calls of ReadPackBitsBits (8).
bool TakePackBitsBytes(uint8_t* dst, uint32_t n);
void StartPackBitsStrip(uint32_t strip);
// A note holds the next raw byte of the strip (Position) and the run under
// way (State[0] its bytes left, State[1] its byte).
bool NotePackBitsState(DecoderCheckpoint& note);
bool RestorePackBitsState(const DecoderCheckpoint& note, uint32_t strip, uint32_t rowsAbove);

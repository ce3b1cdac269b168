// The decoder table's row for Deflate (compressions 8 and 32946): the
// inflater on the reader's own record, Reader.Inflater, fed by the strip
// input. Each strip is a zlib stream of its own.
#pragma once
#include <cstdint>

#include "read/decoder_note.h"

uint32_t ReadDeflateBits(uint32_t n);
// The next n decoded bytes into dst (skipped when dst is null), with no bits
// pending; the same bytes as n calls of ReadDeflateBits (8).
bool TakeDeflateBytes(uint8_t* dst, uint32_t n);
void StartDeflateStrip(uint32_t strip);
// The strip's last row is decoded: what is left of its stream up to the end
// is read, so that the stream's checksum is compared (7 when it differs).
// A stream with more data than the rows, or whose end is missing, is left
// as it is: the rows are what the strip owes.
void FinishDeflateStrip();
// A note holds the next raw byte of the strip (Position) and a copy of the
// whole inflater, its window included, in the note's Saved bytes.
bool NoteDeflateState(DecoderCheckpoint& note);
bool RestoreDeflateState(const DecoderCheckpoint& note, uint32_t strip, uint32_t rowsAbove);

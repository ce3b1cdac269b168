// The decoder table's row for Deflate (compressions 8 and 32946): the
// inflater on the reader's own record, Reader.Inflater, fed by the strip
// input. Each strip is a zlib stream of its own.
#pragma once
#include <cstdint>

#include "read/decoder_note.h"

// Short requests (rows under DeflateStageSize bytes) take their bytes from a
// stage that the inflater fills in large pieces, so that it runs its fast
// loop over whole blocks and calls cost little; longer ones, and band reads
// that take notes, inflate straight into place. The stage never runs ahead
// of the strip's rows, and what stopped a fill (a damaged stream, bytes that
// ran out, a failed read) is kept until the rows reach it: every path gives
// the same rows and the same status.
constexpr uint32_t DeflateStageSize = 256u << 10;

struct DeflateStageRecord {
    uint8_t* Data;          // DeflateStageSize bytes for the read, or null
    uint32_t At;            // the next staged byte
    uint32_t End;           // the end of the staged bytes
    uint64_t RowBytesLeft;  // decoded bytes the strip's rows still owe, staged ones not counted
    uint8_t Pending;        // the status that stopped the last fill, or 0
};

uint32_t ReadDeflateBits(uint32_t n);
// The next n decoded bytes into dst (skipped when dst is null), with no bits
// pending; the same bytes as n calls of ReadDeflateBits (8).
bool TakeDeflateBytes(uint8_t* dst, uint32_t n);
void StartDeflateStrip(uint32_t strip);
// The stage's bytes go back when a read ends.
void ReleaseDeflateStage();
// The strip's last row is decoded: what is left of its stream up to the end
// is read, so that the stream's checksum is compared (7 when it differs).
// A stream with more data than the rows, or whose end is missing, is left
// as it is: the rows are what the strip owes.
void FinishDeflateStrip();
// A note holds the next raw byte of the strip (Position) and a copy of the
// whole inflater, its window included, in the note's Saved bytes.
bool NoteDeflateState(DecoderCheckpoint& note);
bool RestoreDeflateState(const DecoderCheckpoint& note, uint32_t strip, uint32_t rowsAbove);

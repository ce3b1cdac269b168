// Rows that strip workers place straight into the host's bitmap, where a
// delivered row is a plain copy of the decoded one (no reduction, no columns
// cut): the worker first keeps the host's bytes of the job's rows in its
// slot, then decodes each row into the bitmap and finishes it there as row
// delivery would (pad bits masked, red and blue swapped, padding zeroed).
// The calling thread then only counts such rows. Whatever the read does not
// deliver in the end (a failure, a cancel, a strip the caller decodes again)
// gets the kept bytes back, so the bitmap ends exactly as the serial read
// leaves it; only while the call runs, say from the progress callback, may
// rows past the current one already hold their pixels.
#pragma once
#include <cstdint>

struct StripSession;
struct StripSlot;

// The image row's place in the host's bitmap (a row the call delivers).
uint8_t* HostRowAt(const StripSession& s, uint64_t row);
// Where a direct slot keeps the host's bytes, and where its worker decodes
// the rows the call drops.
uint8_t* KeptRowsOf(const StripSession& s, const StripSlot& slot);
uint8_t* DroppedRowOf(const StripSession& s, const StripSlot& slot);
// Bytes a direct slot needs for a strip of rowsPerChunk rows.
uint64_t DirectSlotBytes(uint64_t rowsPerChunk, uint32_t stride);
// Keeps the host's bytes of rows first to end - 1 in the slot, then marks it
// as keeping them for the job.
void KeepHostRows(const StripSession& s, StripSlot& slot, uint32_t job, uint64_t first, uint64_t end);
// A decoded row in the bitmap made a delivered one.
void FinishHostRow(const StripSession& s, uint8_t* row);
// Puts the host's bytes back in the rows of the slot's job from image row
// `from` on, and forgets them; nothing when the slot keeps none.
void RestoreHostRows(const StripSession& s, StripSlot& slot, uint64_t from);
// The same for every slot (after the workers are joined).
void RestoreAllHostRows(StripSession& s, uint64_t from);

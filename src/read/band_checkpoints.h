// Bottom-up bands inside one large compressed strip. Without help every band
// would decode its strip again from the top, a cost that grows with the
// square of the strip. Instead the decoder's state is noted at the rows
// where later bands start, as decoding passes them, within a fixed budget of
// CheckpointBudget notes (one per band, or one per few bands when there are
// more), and each band starts from the note at or just above its first row.
//
// A note is small, and each decoder says what it holds (its row of the
// decoder table notes and restores it): PackBits its raw position and run,
// LZW the position of its last Clear and how far its table had grown;
// Deflate, whose state is its whole window, keeps a copy of its decoder in
// bytes of the note's own, so it gets fewer notes, in a budget of bytes.
#pragma once
#include <cstdint>

#include "read/decoder_note.h"

constexpr uint32_t CheckpointBudget = 4096;  // notes; 32 bytes each, 128 KiB at most
// A decoder whose note must keep more (Deflate: its window and tables) gets
// as many notes as fit this many bytes of such state, at least one.
constexpr uint32_t CheckpointSavedBudget = 4u << 20;

struct CheckpointTable {
    DecoderCheckpoint* Notes;  // null while no bottom-up band read needs them
    uint8_t* Saved;            // the notes' decoder state beyond their fields, or null
    uint32_t Count;
    uint32_t Every;            // bands per note
    int64_t FirstBandRow;      // the first row of the lowest band; bands go up by BandRows from it
    int64_t BandRows;
};

// For a bottom-up band read whose bands start inside compressed strips;
// status 3 when the notes cannot be allocated.
void PlanCheckpoints(int64_t firstBandRow, int64_t bandRows);
void ReleaseCheckpoints();
// Row delivery calls this before it decodes Reader.DecodeRow.
void NoteRowStart();
// Starts decoding at a note at or above row within its strip: true with
// DecodeRow and RowPhase set (rows between the note and row are dropped);
// false when there is none, and nothing changed.
bool StartAtCheckpoint(int64_t row);

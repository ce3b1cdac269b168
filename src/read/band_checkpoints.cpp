#include "read/band_checkpoints.h"

#include "core/module_state.h"
#include "platform/memory.h"
#include "read/chunk_map.h"
#include "read/reader_state.h"

namespace {

// The note that a band starting at row uses, or -1 when row starts none;
// `exact` asks for the note of that row itself (noting), else the nearest
// note at or above it (starting).
int64_t NoteIndex(int64_t row, bool exact) {
    const CheckpointTable& t = Reader.Checkpoints;
    int64_t back = t.FirstBandRow - row;
    if (back < 0 || back % t.BandRows != 0) return -1;
    int64_t band = back / t.BandRows;
    if (exact && band % t.Every != 0) return -1;
    int64_t note = (band + t.Every - 1) / t.Every;
    return note < t.Count ? note : -1;
}

int64_t NoteRow(int64_t note) {
    const CheckpointTable& t = Reader.Checkpoints;
    return t.FirstBandRow - note * t.Every * t.BandRows;
}

// The decoder's state at the start of a row, when a note can hold it.
bool TakeNote(DecoderCheckpoint& note) {
    // Past the end of the file a strip's positions no longer count bytes.
    if (Reader.StripInput.FileEnded) return false;
    return Reader.Decoder->Note(note);
}

}  // namespace

void PlanCheckpoints(int64_t firstBandRow, int64_t bandRows) {
    CheckpointTable& t = Reader.Checkpoints;
    const DecoderRow* decoder = Reader.Decoder;
    if (decoder == nullptr || decoder->Note == nullptr || RowsPerChunk() <= bandRows) return;
    const uint32_t saved = decoder->NoteBytes;
    const int64_t budget = saved == 0 ? CheckpointBudget : (CheckpointSavedBudget / saved > 0 ? CheckpointSavedBudget / saved : 1);
    int64_t bands = firstBandRow / bandRows + 1;
    int64_t every = (bands + budget - 1) / budget;
    uint32_t count = static_cast<uint32_t>((bands + every - 1) / every);
    ReleaseCheckpoints();
    t.Notes = static_cast<DecoderCheckpoint*>(MemAlloc(count * static_cast<uint32_t>(sizeof(DecoderCheckpoint))));
    if (t.Notes == nullptr) return Fail(StatusNoMemory);
    if (saved != 0) {
        t.Saved = static_cast<uint8_t*>(MemAlloc(count * saved));
        if (t.Saved == nullptr) {
            ReleaseCheckpoints();
            return Fail(StatusNoMemory);
        }
    }
    for (uint32_t i = 0; i < count; i++) {
        t.Notes[i] = DecoderCheckpoint{-1, 0, {0, 0, 0, 0}, saved != 0 ? t.Saved + static_cast<size_t>(i) * saved : nullptr};
    }
    t.Count = count;
    t.Every = static_cast<uint32_t>(every);
    t.FirstBandRow = firstBandRow;
    t.BandRows = bandRows;
}

void ReleaseCheckpoints() {
    MemFree(Reader.Checkpoints.Notes);
    MemFree(Reader.Checkpoints.Saved);
    Reader.Checkpoints = CheckpointTable{};
}

void NoteRowStart() {
    if (Reader.Checkpoints.Notes == nullptr) return;
    int64_t row = Reader.DecodeRow;
    const ChunkPlace at = ChunkOfRow(static_cast<uint32_t>(row));
    if (at.RowInChunk == 0) return;  // a chunk's first row needs no note
    int64_t note = NoteIndex(row, true);
    if (note < 0 || Reader.Checkpoints.Notes[note].Row == row) return;
    if (Reader.StripInput.NextStrip != static_cast<uint64_t>(at.Chunk) + 1) return;
    DecoderCheckpoint taken{row, 0, {0, 0, 0, 0}, Reader.Checkpoints.Notes[note].Saved};
    if (TakeNote(taken)) Reader.Checkpoints.Notes[note] = taken;
}

bool StartAtCheckpoint(int64_t row) {
    if (Reader.Checkpoints.Notes == nullptr) return false;
    int64_t note = NoteIndex(row, false);
    if (note < 0) return false;
    const DecoderCheckpoint& n = Reader.Checkpoints.Notes[note];
    int64_t noted = NoteRow(note);
    if (n.Row != noted || noted < 0) return false;
    const ChunkPlace from = ChunkOfRow(static_cast<uint32_t>(noted));
    if (from.Chunk != ChunkOfRow(static_cast<uint32_t>(row)).Chunk || from.RowInChunk == 0) return false;
    if (!Reader.Decoder->Restore(n, from.Chunk, from.RowInChunk)) {
        ResetStripInput();
        return false;
    }
    Reader.DecodeRow = noted;
    Reader.RowPhase = 1 - (row - noted);
    return true;
}

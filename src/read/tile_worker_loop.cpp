// A tile worker: takes jobs in order, reads each tile's bytes with
// positional reads into its own input buffer and decodes them with its own
// record into the job's slot (or its own buffer, for a tile it places
// where it places every tile), from the tile's first byte up to the bytes the
// call takes from it. Tiles are not read on past their rows: the serial read
// checks nothing after them either.
#include "core/status.h"
#include "read/fill_order.h"
#include "read/tile_session.h"

namespace {

struct TileInput {
    uint64_t At;    // the next compressed byte's offset in the file
    uint64_t Left;  // bytes of the tile from there, cut at the file's end
    uint32_t Have;  // bytes in the worker's input
    uint32_t Used;  // of them, those the decoder took
};

// The tile's bytes as the serial read sees them: its byte count, cut where
// the file ends.
TileInput InputOfTile(const TileSession& s, uint32_t chunk) {
    const uint64_t at = s.Offsets[chunk];
    const uint64_t count = s.ByteCounts[chunk];
    const uint64_t inFile = at < s.FileLength ? s.FileLength - at : 0;
    return TileInput{at, count < inFile ? count : inFile, 0, 0};
}

// The next bytes once the input is used up; false when none are left or the
// read fails or comes up short.
bool RefillTileInput(TileWorker& w, TileInput& in) {
    const TileSession& s = *w.Session;
    if (in.Used < in.Have || in.Left == 0) return false;
    const uint32_t want = in.Left < s.InputBytes ? static_cast<uint32_t>(in.Left) : s.InputBytes;
    uint32_t got = 0;
    if (!FileReadShared(s.File, in.At, w.Input, want, &got) || got != want) return false;
    if (s.ReverseBits != 0) ReverseBitsOfBytes(w.Input, got);
    in.At += want;
    in.Left -= want;
    in.Have = want;
    in.Used = 0;
    return true;
}

// True when all need bytes came with no failure; anything else (damaged or
// ended data, bytes that end, a read refused or short, a stop) is false, and
// the caller then decodes the tile itself, whose read says what happened.
bool DecodeTileBytes(TileWorker& w, uint32_t chunk, uint8_t* out, uint32_t need) {
    TileSession& s = *w.Session;
    TileInput in = InputOfTile(s, chunk);
    s.Codec->Reset(w.Record);
    uint32_t produced = 0;
    while (produced < need) {
        if (s.Handoff.Stop.load(std::memory_order_relaxed) != 0) return false;
        const CodecStep step = s.Codec->Step(w.Record, ByteSpan{w.Input + in.Used, in.Have - in.Used},
                                             OutSpan{out + produced, need - produced});
        in.Used += static_cast<uint32_t>(step.Consumed);
        produced += static_cast<uint32_t>(step.Produced);
        if (step.Status != StatusOk) return false;
        if (produced == need) break;
        if (step.Ended) return false;
        if (step.Consumed != 0 || step.Produced != 0) continue;
        if (!RefillTileInput(w, in)) return false;
    }
    return true;
}

// Takes the next job and waits until its slot is free; false when there is
// none or the session stops.
bool TakeTileJob(TileSession& s, uint32_t* job) {
    if (s.Handoff.Stop.load() != 0) return false;
    const uint32_t j = s.Handoff.NextJob.fetch_add(1);
    if (j >= s.JobCount) return false;
    *job = j;
    return AwaitFreeSlot(s.Handoff, s.SlotCount, j, 0);
}

// Sequentially consistent, so that either the caller sees the job done or
// the worker sees the caller wait.
void PublishTileJob(TileSession& s, TileSlot& slot, uint32_t job) { PublishJobDone(s.Handoff, slot.DoneJob, job); }

}  // namespace

void DecodeTileJob(TileWorker& w, uint32_t job) {
    TileSession& s = *w.Session;
    TileSlot& slot = s.Slots[job % s.SlotCount];
    const TileJob& j = s.Jobs[job];
    uint8_t* decoded = s.DecodeApart != 0 ? w.Decoded : slot.Bytes;
    slot.Clean = DecodeTileBytes(w, j.Chunk, decoded, j.Need) ? 1 : 0;
    if (slot.Clean != 0 && j.Direct != 0 && s.Place.Enabled != 0) PlaceTileJob(s, slot, job, decoded);
    PublishTileJob(s, slot, job);
}

bool TakeTileJobNow(TileSession& s, uint32_t* job) {
    uint32_t next = s.Handoff.NextJob.load();
    while (next < s.JobCount && next < s.Handoff.Released.load() + s.SlotCount) {
        if (s.Handoff.NextJob.compare_exchange_weak(next, next + 1)) {
            *job = next;
            return true;
        }
    }
    return false;
}

void RunTileWorker(void* arg) {
    TileWorker& w = *static_cast<TileWorker*>(arg);
    uint32_t job = 0;
    while (TakeTileJob(*w.Session, &job)) DecodeTileJob(w, job);
}

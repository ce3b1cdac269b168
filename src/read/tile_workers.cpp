#include "read/tile_workers.h"

#include "platform/memory.h"
#include "platform/worker_threads.h"
#include "read/chunk_map.h"
#include "read/reader_state.h"
#include "read/strip_workers.h"
#include "read/tile_jobs.h"
#include "read/tile_session.h"

TileSession TileWork;

namespace {

// A slot holds the bytes one job takes from its tile; tiles larger than
// this are decoded serially (a 512 x 512 RGB tile is 768 KiB). Slots past
// LargeTileSlot come two to a worker instead of four.
constexpr uint64_t TileSlotBudget = 1024 * 1024;
constexpr uint64_t LargeTileSlot = 512 * 1024;
constexpr uint32_t TileInputBytes = 16 * 1024;
// A worker's stack: its loop and the raw decoders need a few hundred bytes.
constexpr uint32_t TileWorkerStackBytes = 128 * 1024;
// Jobs are listed in the call's block, 16 bytes each.
constexpr uint32_t MostTileJobs = 1u << 22;

constexpr uint64_t RoundUp64(uint64_t n) { return (n + 63) / 64 * 64; }

// Every tiled layout: kinds whose samples pass the sample stage go as their
// stored bytes, separate planes as a job per plane's tile, FillOrder 2 with
// its input's bits reversed as it is read.
bool TilesGoToWorkers(const RowPlan& plan) {
    const ReaderState& r = Reader;
    if (plan.OutRows <= 0 || plan.Reduction < 1 || r.DecodeRow < 0) return false;
    return ChunkCount() > 0;
}

// Slots a worker has: four of slotBytes each (two past LargeTileSlot); where
// workers decode apart, the same memory in slots of half the size, less the
// worker's own buffer.
uint64_t TileSlotsOfWorker(const TileSession& s, uint64_t slotBytes) {
    const uint64_t perWorker = slotBytes <= LargeTileSlot ? TileSlotsPerWorker : TileSlotsPerWorker / 2;
    return s.DecodeApart != 0 ? 2 * perWorker - 1 : perWorker;
}

// The jobs, slots, records, inputs (and the buffers workers decode apart
// into) in one block; false when it cannot be had. Where workers place
// tiles, each slot keeps the host's old bytes beside the decoded ones (or
// alone, where they decode apart): no more than the tile's bytes the call
// takes.
bool TakeTileMemory(TileSession& s, uint32_t workers, uint32_t jobs, uint64_t slotNeed) {
    const uint64_t jobBytes = RoundUp64(static_cast<uint64_t>(jobs) * sizeof(TileJob));
    const uint64_t decodedBytes = RoundUp64(slotNeed);
    const uint64_t slotBytes = s.Place.Enabled != 0 ? 2 * decodedBytes : decodedBytes;
    const uint64_t slotSize = s.DecodeApart != 0 ? decodedBytes : slotBytes;
    const uint64_t ownBytes = s.DecodeApart != 0 ? decodedBytes : 0;
    const uint64_t recordBytes = RoundUp64(s.Codec->RecordBytes);
    // No read takes more slots than it has jobs.
    // Separate planes: a tile is a job a plane, each slot a plane's tile.
    uint64_t slotCount = static_cast<uint64_t>(workers) * TileSlotsOfWorker(s, slotBytes) * s.Place.Planes;
    if (slotCount > jobs) slotCount = jobs;
    // The caller holds one tile's jobs of every plane at once: never fewer
    // slots (a call of separate planes has at least that many jobs).
    if (slotCount < s.Place.Planes) slotCount = s.Place.Planes;
    const uint64_t total =
        jobBytes + slotCount * slotSize + (workers + 1) * (recordBytes + TileInputBytes + ownBytes);
    if (total > UINT32_MAX / 2) return false;
    uint8_t* block = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(total)));
    if (block == nullptr) return false;
    s.Block = block;
    s.Jobs = static_cast<const TileJob*>(s.Block);
    block += jobBytes;
    s.SlotCount = static_cast<uint32_t>(slotCount);
    s.SlotBytes = static_cast<uint32_t>(decodedBytes);
    s.InputBytes = TileInputBytes;
    for (uint32_t i = 0; i < s.SlotCount; i++, block += slotSize) {
        TileSlot& slot = s.Slots[i];
        slot.Bytes = s.DecodeApart != 0 ? nullptr : block;
        slot.Saved = s.DecodeApart != 0 ? block : s.Place.Enabled != 0 ? block + decodedBytes : nullptr;
        slot.Clean = 0;
        slot.PlacedJob = UINT32_MAX;
        slot.DoneJob.store(UINT32_MAX);
    }
    for (uint32_t i = 0; i <= workers; i++) {
        TileWorker& w = i < workers ? s.Workers[i] : s.Helper;
        w.Record = block;
        s.Codec->Make(block);
        w.Input = block + recordBytes;
        w.Decoded = s.DecodeApart != 0 ? block + recordBytes + TileInputBytes : nullptr;
        w.Session = &s;
        w.Thread = OsThread{0, RunTileWorker, &w};
        block += recordBytes + TileInputBytes + ownBytes;
    }
    return true;
}

void ResetTileSession(TileSession& s, const StripCodec* codec, const TilePlacement& place) {
    s.Codec = codec;
    s.Place = place;
    s.File = Reader.InputFile;
    s.FileLength = Reader.FileLength;
    s.Offsets = OffsetTable();
    s.ByteCounts = ByteCountTable();
    s.Block = nullptr;
    s.Jobs = nullptr;
    s.Process = WorkerProcess();
    s.ReverseBits = Reader.Description.FillOrder == 2 ? 1 : 0;
    s.Handoff.Stop.store(0);
    s.Handoff.WorkersWaiting.store(0);
    s.Handoff.CallerWaits.store(0);
    s.Handoff.NextJob.store(0);
    s.Handoff.Released.store(0);
    s.CallerJob = 0;
    s.ConsumedEnd = 0;
    s.ReleasedHere = 0;
    for (uint8_t& stolen : s.Stolen) stolen = 0;
}

bool StartTileThreads(TileSession& s, uint32_t workers) {
    s.WorkerCount = 0;
    while (s.WorkerCount < workers &&
           StartWorkerThread(&s.Workers[s.WorkerCount].Thread, TileWorkerStackBytes)) {
        s.WorkerCount++;
    }
    return s.WorkerCount > 0;
}

}  // namespace

bool BeginTileWorkers(const RowPlan& plan, const TileLayout& t) {
    TileSession& s = TileWork;
    s.Active = 0;
    const StripCodec* codec = FindStripCodec(Reader.Description.Compression);
    if (codec == nullptr || !TilesGoToWorkers(plan)) return false;
    const TilePlacement place = PlacementOf(plan, t);
    const TileJobList list = ListTileJobs(place, nullptr, 0);
    if (list.Count == 0 || list.Count > MostTileJobs || list.Largest > TileSlotBudget) return false;
    const uint32_t workers = ChooseWorkerCount(*codec, list.Bytes, list.Count, MaxTileWorkers);
    if (workers == 0) return false;
    ResetTileSession(s, codec, place);
    // Every job placed by its worker: none bound for the tile-row cache.
    s.DecodeApart = place.Enabled != 0 && place.Planes == 1 && list.Cached == 0 ? 1 : 0;
    if (!TakeTileMemory(s, workers, list.Count, list.Largest)) return false;
    ListTileJobs(place, static_cast<TileJob*>(s.Block), list.Count);
    s.JobCount = list.Count;
    s.FirstTileRow = list.FirstTileRow;
    s.Upward = list.Upward;
    s.Handoff.ReleaseBatch = s.SlotCount / 2 > 0 ? s.SlotCount / 2 : 1;
    if (!OsGateBegin(&s.Handoff.Gate)) {
        MemFree(s.Block);
        return false;
    }
    s.Handoff.Spins = SpinsWhileWaiting(workers);
    if (!StartTileThreads(s, workers)) {
        OsGateEnd(&s.Handoff.Gate);
        MemFree(s.Block);
        return false;
    }
    s.Active = 1;
    return true;
}

void RestoreUnreachedTiles(TileSession& s) {
    for (uint32_t j = s.CallerJob; j < s.JobCount; j++) {
        if (s.Slots[j % s.SlotCount].PlacedJob == j) RestoreTileRows(s, j);
    }
    s.CallerJob = s.JobCount;
}

// In a child forked from the progress callback the workers and the gate's
// holders do not exist: nothing is waited for there.
void EndTileWorkers() {
    TileSession& s = TileWork;
    if (WorkerProcess() != s.Process) {
        for (uint32_t i = 0; i < s.WorkerCount; i++) ForgetWorkerThread(&s.Workers[i].Thread);
    } else {
        OsGateLock(&s.Handoff.Gate);
        s.Handoff.Stop.store(1);
        OsGateWake(&s.Handoff.Gate, WakeSlotFree);
        OsGateUnlock(&s.Handoff.Gate);
        for (uint32_t i = 0; i < s.WorkerCount; i++) JoinWorkerThread(&s.Workers[i].Thread);
        OsGateEnd(&s.Handoff.Gate);
    }
    RestoreUnreachedTiles(s);
    MemFree(s.Block);
    s.Block = nullptr;
    s.Jobs = nullptr;
    s.Active = 0;
}

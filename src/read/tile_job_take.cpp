// The calling thread's side of the tile workers (read/tile_session.h): each
// tile that delivery asks for is matched with its job, in delivery order;
// jobs of tiles before it are passed over, and a tile no job lists, or one
// asked for beyond its job's bytes, comes serially.
#include <cstring>

#include "core/module_state.h"
#include "platform/worker_threads.h"
#include "read/plane_streams.h"
#include "read/reader_state.h"
#include "read/strip_input.h"
#include "read/tile_jobs.h"
#include "read/tile_session.h"
#include "read/tile_workers.h"

namespace {

// A later job that no worker has begun, decoded by the caller rather than
// wait; false when there is none.
bool DecodeLaterTileJob(void* session) {
    TileSession& s = *static_cast<TileSession*>(session);
    uint32_t job = 0;
    if (!TakeTileJobNow(s, &job)) return false;
    DecodeTileJob(s.Helper, job);
    return true;
}

// Waits for job j's slot to be done (a job a worker has taken), decoding
// later jobs meanwhile while their slots are free. Workers held back by
// releases not yet woken for are woken before it sleeps: the job may wait
// for one of theirs.
void AwaitTileJob(TileSession& s, uint32_t j) {
    AwaitJobDone(s.Handoff, s.Slots[j % s.SlotCount].DoneJob, j, DecodeLaterTileJob, &s);
}

// Passes the jobs the caller is done with that no worker still writes, in
// order; waiting workers are woken as the count passes each ReleaseBatch.
void AdvanceTileReleased(TileSession& s) {
    ReleaseConsumedJobs(s.Handoff, s.Slots, s.Stolen, s.SlotCount, s.ReleasedHere, s.ConsumedEnd);
}

bool SameRequest(const TileRequest& a, const TileRequest& b) {
    return a.Chunk == b.Chunk && a.FirstRow == b.FirstRow && a.Rows == b.Rows && a.RowStep == b.RowStep &&
           a.FirstColumn == b.FirstColumn && a.Columns == b.Columns && a.ColumnStep == b.ColumnStep && a.Out == b.Out &&
           a.OutStep == b.OutStep && a.OutAt == b.OutAt;
}

// Job j's flags may be used once the job SlotCount before it is released.
void AwaitTileRoomFor(TileSession& s, uint32_t j) {
    while (j >= s.ReleasedHere + s.SlotCount) {
        AwaitTileJob(s, s.ReleasedHere);
        AdvanceTileReleased(s);
    }
}

}  // namespace

TileFromWorkers TakeTileFromWorkers(const TileRequest& q, uint64_t end) {
    TileSession& s = TileWork;
    const TileFromWorkers serial{nullptr, false};
    if (s.Active == 0) return serial;
    if (WorkerProcess() != s.Process) {
        RestoreUnreachedTiles(s);
        return serial;
    }
    s.ConsumedEnd = s.CallerJob;
    AdvanceTileReleased(s);
    const uint64_t key = TileKey(s, q.Chunk);
    if (key == UINT64_MAX) return serial;
    while (s.CallerJob < s.JobCount) {
        const uint32_t j = s.CallerJob;
        const TileJob& job = s.Jobs[j];
        if (job.Key > key) return serial;
        AwaitTileRoomFor(s, j);
        s.CallerJob++;
        TileSlot& slot = s.Slots[j % s.SlotCount];
        uint32_t untaken = j;
        // No worker has it: it is the caller's, decoded serially.
        const bool stolen = slot.DoneJob.load() != j && s.Handoff.NextJob.compare_exchange_strong(untaken, j + 1);
        if (stolen) s.Stolen[j % s.SlotCount] = 1;
        if (!stolen) AwaitTileJob(s, j);
        const bool placed = slot.PlacedJob == j;
        const bool asForecast = job.Key == key && (!placed || SameRequest(q, ForecastRequest(s.Place, q.Chunk)));
        // A tile that delivery passes over, or asks for otherwise, is as the host left it.
        if (placed && !asForecast) RestoreTileRows(s, j);
        if (job.Key < key) {
            s.ConsumedEnd = s.CallerJob;
            AdvanceTileReleased(s);
            continue;
        }
        if (stolen || !asForecast) return serial;
        if (placed) return TileFromWorkers{nullptr, true};
        // Under the sample stage jobs hold whole stored rows.
        const uint64_t want = s.Place.Staged ? (q.FirstRow + static_cast<uint64_t>(q.Rows - 1) * q.RowStep + 1) *
                                                   s.Place.StoredRowBytes
                                             : end;
        if (slot.Clean == 0 || job.Need < want) return serial;
        s.StagedAt[job.Plane] = slot.Bytes;
        s.StagedLeft[job.Plane] = job.Need;
        s.StagedTaken[job.Plane] = 0;
        s.StagedSerial[job.Plane] = 0;
        s.StagedChunk = q.Chunk;
        // Separate planes: the tile comes from the workers once every
        // plane's job did; the jobs of the planes after a failed one are
        // passed over with the next tile.
        if (job.Plane + 1u == s.Place.Planes) return TileFromWorkers{slot.Bytes, false};
    }
    return serial;
}

bool TakeWorkedStoredBytes(uint8_t* dst, uint32_t n) {
    TileSession& s = TileWork;
    const uint32_t p = Reader.Plane;
    if (s.StagedSerial[p] != 0) return Reader.Decoder->Bytes(dst, n);
    if (n <= s.StagedLeft[p]) {
        if (dst != nullptr) std::memcpy(dst, s.StagedAt[p], n);
        s.StagedAt[p] += n;
        s.StagedLeft[p] -= n;
        s.StagedTaken[p] += n;
        return true;
    }
    // More than the worker decoded: the tile is opened serially under the
    // stage, the bytes taken so far decoded again and dropped. Separate
    // planes have every plane's stream open at the tile already (tile
    // delivery opens them for the stage), and only this plane goes on so.
    if (s.Place.Planes > 1) {
        s.StagedSerial[p] = 1;
        return Reader.Decoder->Bytes(nullptr, s.StagedTaken[p]) && Reader.Decoder->Bytes(dst, n);
    }
    StartPlanesAtStrip(s.StagedChunk);
    OpenNextStrip();
    if (StatusCode != StatusOk) return false;
    Reader.Samples.Inner = Reader.Decoder->Bytes;
    return Reader.Decoder->Bytes(nullptr, s.StagedTaken[p]) && Reader.Decoder->Bytes(dst, n);
}

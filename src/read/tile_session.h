// The record one call's tile workers share with the calling thread
// (read/tile_workers.h says what they do). Jobs are the tiles the call
// decodes, in delivery order: job j is decoded into slot j % SlotCount, from
// the tile's first byte up to Need bytes. A worker takes job NextJob and may
// fill its slot once the caller has released the job SlotCount before it
// (j < Released + SlotCount); it then publishes the job in the slot's
// DoneJob, with whether all Need bytes came cleanly. The caller takes the
// jobs in order as tiles are asked for: from the slot when done, else
// decoding later jobs while it waits, and a job no worker has taken it takes
// back and leaves to the serial read. It releases each job once it is done
// with it and no worker still writes its slot. Counters are atomic; the gate
// is taken only to sleep and to wake a sleeper.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/file.h"
#include "platform/os_thread.h"
#include "read/job_handoff.h"
#include "read/strip_codecs.h"
#include "read/tile_source.h"

constexpr uint32_t MaxTileWorkers = 16;
constexpr uint32_t TileSlotsPerWorker = 4;
constexpr uint32_t MostTilePlanes = 4;
// Where workers place every job, a slot keeps only the host's bytes, half
// a slot of decoded and kept bytes; the memory of the four then holds one
// buffer a worker decodes into and seven such slots, so that the workers
// run further ahead of a tile that comes late (a worker the system put
// aside) before they wait.
constexpr uint32_t MostTileSlotsPerWorker = 2 * TileSlotsPerWorker - 1;
// Slots a session holds at most: separate planes multiply the four a
// worker has; workers that decode apart (one plane only) have fewer.
constexpr uint32_t MostTileSlots = MaxTileWorkers * TileSlotsPerWorker * MostTilePlanes;
static_assert(MostTileSlotsPerWorker <= TileSlotsPerWorker * MostTilePlanes, "decoding apart fits the slots");

struct TileJob {
    uint32_t Chunk;
    uint32_t Key;    // its place in delivery order: (row of tiles counted in the bands' direction) x across + column
    uint32_t Need;   // decoded bytes from the tile's start that the call takes
    uint8_t Direct;  // delivery puts the tile straight into the host's rows (not through the tile-row cache)
    uint8_t Plane;   // separate planes: a tile is one job a plane, in plane order; Chunk is its place in the tables
};

// The call's rows and columns as tile delivery picks them, and where they
// go: what a worker needs to put a tile's pixels into the host's rows as
// delivery would.
struct TilePlacement {
    uint64_t FirstRow, Rows, FirstColumn, Columns, Step;
    uint8_t* Out;      // bitmap row of the first delivered row
    intptr_t OutStep;  // to the next delivered row's
    uint32_t Width, Length, Across;
    uint64_t RowBytes;  // of one tile row
    uint32_t PixelBits, Samples, SampleBits;
    uint8_t Undo;     // differencing is undone from each tile's left edge
    uint8_t Enabled;  // pixels of whole bytes: workers place Direct jobs themselves
    // The sample stage converts the stored bytes, StoredRowBytes a tile row,
    // which jobs then hold, in whole rows.
    uint8_t Staged;
    uint64_t StoredRowBytes;
    // Separate planes: the planes read, and each plane's tiles in the tables.
    uint32_t Planes;
    uint32_t ChunksPerPlane;
};

// A slot's Saved bytes are the host's rows where a worker placed its tile,
// as they were before, so that a tile the serial read would not have
// reached (a failure or a stop before it) is put back as the host left it.
struct TileSlot {
    uint8_t* Bytes;  // SlotBytes of room; null where workers decode apart
    uint8_t* Saved;  // as many, where workers place tiles; else null
    uint8_t Clean;   // all the job's Need bytes came, with no failure
    // The job whose pixels went into the host's rows, their old bytes all in
    // Saved first; UINT32_MAX: none.
    uint32_t PlacedJob;
    std::atomic<uint32_t> DoneJob;  // the job whose bytes it holds; UINT32_MAX: none yet
};

struct TileWorker {
    OsThread Thread;
    void* Record;    // the worker's own decoder record
    uint8_t* Input;  // InputBytes of the tile's compressed bytes at a time
    uint8_t* Decoded;  // SlotBytes, where workers decode apart; else null
    struct TileSession* Session;
};

struct TileSession {
    // Set before the workers start, read-only while they run.
    const StripCodec* Codec;
    FileHandle File;
    uint64_t FileLength;
    const uint64_t* Offsets;
    const uint64_t* ByteCounts;
    const TileJob* Jobs;
    TilePlacement Place;
    uint32_t JobCount;
    uint32_t SlotCount;
    uint32_t SlotBytes;
    uint32_t InputBytes;
    // FillOrder 2: the input's bits are reversed as it is read, as the
    // serial read reverses them as it loads them.
    uint8_t ReverseBits;
    // Every job is placed by the worker that decodes it, from its own
    // Decoded buffer: slots hold only the host's kept bytes.
    uint8_t DecodeApart;
    TileSlot Slots[MostTileSlots];
    TileWorker Workers[MaxTileWorkers];
    TileWorker Helper;  // the caller's own record and input, for the jobs it decodes while it would wait
    uint32_t WorkerCount;
    uint32_t Process;  // that started the workers: a child forked in the callback has none
    void* Block;       // the one allocation that holds the jobs, slots, records and inputs

    // Shared.
    JobHandoff Handoff;

    // The calling thread's own.
    uint8_t Active;
    uint32_t CallerJob;     // the next job the caller looks at
    uint32_t ConsumedEnd;   // the jobs before it the caller is done with
    uint32_t ReleasedHere;  // Released, which only the caller changes
    uint8_t Stolen[MostTileSlots];  // by slot: the job the caller took back from the workers
    // Where delivery order starts and which way the rows of tiles go.
    uint32_t FirstTileRow;
    uint8_t Upward;
    // The stored bytes under the sample stage for the tile being delivered,
    // by plane: a slot's, StagedLeft of them from StagedAt; StagedTaken taken
    // so far; StagedSerial once that plane's tile goes on serially.
    const uint8_t* StagedAt[MostTilePlanes];
    uint32_t StagedLeft[MostTilePlanes];
    uint32_t StagedTaken[MostTilePlanes];
    uint8_t StagedSerial[MostTilePlanes];
    uint32_t StagedChunk;
};

// Conditions of the gate.

extern TileSession TileWork;

// The worker thread's body (arg: its TileWorker).
void RunTileWorker(void* arg);
// Decodes job j into its slot and publishes it (a worker's step; the caller
// takes it too while it would otherwise wait).
void DecodeTileJob(TileWorker& w, uint32_t job);
// Takes the next job if its slot is free now; false (nothing taken) else.
bool TakeTileJobNow(TileSession& s, uint32_t* job);
// The request tile delivery makes of a Direct job's tile.
TileRequest ForecastRequest(const TilePlacement& p, uint32_t chunk);
// Puts a clean Direct job's pixels, decoded into `decoded`, into the host's
// rows, their old bytes into the slot's Saved first (a worker's step, once
// the job is decoded).
void PlaceTileJob(TileSession& s, TileSlot& slot, uint32_t job, uint8_t* decoded);
// Puts a placed job's saved rows back.
void RestoreTileRows(const TileSession& s, uint32_t job);
// Tiles that workers placed and delivery never reached (after a failure or a
// stop, or in a child forked from the callback, which goes on serially) are
// put back as the host left them, as the serial read leaves them; no job is
// taken after that.
void RestoreUnreachedTiles(TileSession& s);

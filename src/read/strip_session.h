// The record one call's strip workers share with the calling thread
// (read/strip_workers.h says what they do). Jobs are the strips the call
// delivers rows from, in order: job j is decoded into slot j % SlotCount.
// A worker takes the JobsPerTake jobs from NextJob on, and begins each once
// the caller has released the job SlotCount before it (j < Released +
// SlotCount) and it has claimed it in the slot's ClaimedJob; it then
// publishes the job in the slot's DoneJob, with whether every byte the call
// needs came cleanly. The caller takes the jobs in order: from the slot when
// done, else decoding the strip itself at once (taking the job from the
// workers when none has begun it yet). It releases each job once it is done
// with it and no worker still writes its slot, so a slot is written by one
// worker at a time and read only after it is done. These counters are atomic, so that
// a job costs no lock while nobody waits; the gate is taken only to sleep
// and to wake a sleeper.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/file.h"
#include "platform/os_thread.h"
#include "read/decoder_table.h"
#include "read/job_handoff.h"
#include "read/strip_codecs.h"

constexpr uint32_t MaxStripWorkers = 16;
// Slots per worker: four of decoded strips; where the workers place rows
// in the host's bitmap a slot keeps only the host's bytes of one strip's
// rows, and up to 16 of them, 256 KiB at most per worker, let the workers
// run further ahead of a strip that comes late (a worker the system put
// aside), instead of waiting for its slot and being woken.
constexpr uint32_t SlotsPerWorker = 4;
constexpr uint32_t MostSlotsPerWorker = 16;
constexpr uint64_t PlacedSlotsBudget = 256 * 1024;

struct StripSlot {
    uint8_t* Bytes;   // SlotBytes of room
    uint32_t Size;    // bytes decoded, once done
    uint8_t Clean;    // every byte the call needs from the strip came, with no failure
    std::atomic<uint32_t> DoneJob;  // the job whose bytes it holds; UINT32_MAX: none yet
    // The latest job someone began in the slot (UINT32_MAX: none): a worker's
    // take reserves several jobs, and each is claimed here as it begins, so
    // that the caller can still take one that no one has begun.
    std::atomic<uint32_t> ClaimedJob;
    // Rows placed in the host's bitmap (read/direct_rows.h): the job whose
    // rows KeptFirst to KeptEnd - 1 the slot keeps as the host had them, set
    // before the first of them is written; UINT32_MAX: none.
    std::atomic<uint32_t> KeptJob;
    uint64_t KeptFirst;
    uint64_t KeptEnd;
};

// Where the call's rows go in the host's bitmap when workers place them
// there themselves (read/direct_rows.h); Bits null: they decode into their
// slots, and the calling thread copies the rows out.
struct HostRows {
    uint8_t* Bits;
    int64_t FirstOffset;  // image row Rows.First's; each later row a Stride below
    uint32_t Stride;
    uint32_t Pixels;      // a row's pixels (the image's width)
    uint32_t PixelBits;
};

struct StripWorker {
    OsThread Thread;
    void* Record;     // the worker's own decoder record
    uint8_t* Input;   // InputBytes of the strip's compressed bytes at a time
    struct StripSession* Session;
    // The file's bytes from InputAt on that Input holds, InputFill of them: a
    // read may run on into the next strips of the worker's take (up to
    // ReadEnd), which then need no read of their own.
    uint64_t InputAt;
    uint32_t InputFill;
    uint64_t ReadEnd;
};

// Which strips the call delivers rows from: image rows First, First +
// Reduction, ... up to Last, in chunks of RowsPerChunk rows.
struct JobRows {
    uint64_t First;
    uint64_t Last;
    uint64_t Reduction;
    uint64_t RowsPerChunk;
    uint64_t RowBytes;  // decoded bytes of a file row (one plane's, with separate planes)
    uint64_t ImageRows;
    // Separate planes read side by side: each strip is Planes jobs, one a
    // plane, in the order the sample stage takes them; plane p's strips lie
    // in the tables from p x ChunksPerPlane on. 1 for contiguous samples.
    uint32_t Planes;
    uint32_t ChunksPerPlane;
};

// How the calling thread reads the strip it is delivering.
enum class SlotUse : uint8_t {
    Undecided,  // the strip has begun; its first byte decides
    Serial,     // through the codec's own row, from the file
    FromSlot    // out of the slot of the current strip's job
};

// The calling thread's place in one plane's strip stream.
struct SlotCursor {
    uint32_t Strip;      // the strip being delivered; UINT32_MAX: none
    SlotUse Use;
    StripSlot* Current;   // FromSlot: the current strip's slot
    const uint8_t* Data;  // FromSlot: the strip's next decoded byte
    uint32_t Left;        // and how many follow
    uint32_t Taken;       // bytes taken from the slot so far
};

constexpr uint32_t MostStripPlanes = 4;
// The slots of four strips of every plane fit the ring.
static_assert(SlotsPerWorker * MostStripPlanes <= MostSlotsPerWorker, "slots for separate planes");

struct StripSession {
    // Set before the workers start, read-only while they run.
    const StripCodec* Codec;
    FileHandle File;
    uint64_t FileLength;
    const uint64_t* Offsets;
    const uint64_t* ByteCounts;
    uint32_t ChunkCount;
    JobRows Rows;
    HostRows Host;
    uint32_t JobCount;
    uint32_t JobsPerTake;  // consecutive jobs a worker takes at once
    uint32_t SlotCount;
    uint32_t SlotBytes;
    uint32_t InputBytes;
    // FillOrder 2: the input's bits are reversed as it is read, as the
    // serial read reverses them as it loads them.
    uint8_t ReverseBits;
    StripSlot Slots[MaxStripWorkers * MostSlotsPerWorker];
    StripWorker Workers[MaxStripWorkers];
    StripWorker Helper;  // the caller's own record and input, for the jobs it decodes while it would wait
    uint32_t WorkerCount;
    uint32_t Process;  // that started the workers: a child forked in the callback has none
    uint8_t Forked;    // the caller runs in such a child (known at each strip's start)
    void* Block;  // the one allocation that holds the slots, records and inputs

    // Shared.
    JobHandoff Handoff;

    // The calling thread's own.
    uint8_t Active;
    const DecoderRow* Serial;  // the codec's row, which the slot row falls back to
    DecoderRow SlotRow;
    uint32_t CallerJob;     // the next job the caller takes
    uint32_t ConsumedEnd;   // the jobs before it the caller is done with
    uint32_t ReleasedHere;  // Released, which only the caller changes
    uint8_t Stolen[MaxStripWorkers * MostSlotsPerWorker];  // by slot: the job the caller took from the workers
    SlotCursor Cursors[MostStripPlanes];  // by plane
};

// Conditions of the gate.

extern StripSession StripWork;

// The strip of job j (within its plane), and how many of its rows from its
// first the call needs.
inline uint64_t JobStrip(const JobRows& r, uint32_t j) {
    j /= r.Planes;
    if (r.Reduction <= r.RowsPerChunk) return r.First / r.RowsPerChunk + j;
    return (r.First + static_cast<uint64_t>(j) * r.Reduction) / r.RowsPerChunk;
}

inline uint32_t JobPlane(const JobRows& r, uint32_t j) { return j % r.Planes; }

// Job j's strip in the tables.
inline uint64_t JobTableStrip(const JobRows& r, uint32_t j) {
    return static_cast<uint64_t>(JobPlane(r, j)) * r.ChunksPerPlane + JobStrip(r, j);
}

// Where a plane's strip comes in the order of jobs.
inline uint64_t JobOrderOf(const JobRows& r, uint64_t strip, uint32_t plane) { return strip * r.Planes + plane; }

inline uint64_t JobNeedRows(const JobRows& r, uint64_t strip) {
    const uint64_t top = strip * r.RowsPerChunk;
    uint64_t end = top + r.RowsPerChunk - 1;
    if (end > r.Last) end = r.Last;
    const uint64_t lastIn = r.First + (end - r.First) / r.Reduction * r.Reduction;
    return lastIn - top + 1;
}

// Whether the call needs the strip's last row.
inline bool JobEndsStrip(const JobRows& r, uint64_t strip) {
    const uint64_t top = strip * r.RowsPerChunk;
    const uint64_t rows = r.ImageRows - top < r.RowsPerChunk ? r.ImageRows - top : r.RowsPerChunk;
    return JobNeedRows(r, strip) == rows;
}

// The worker thread's body (arg: its StripWorker).
void RunStripWorker(void* arg);
// Decodes job j into its slot and publishes it (a worker's step; the caller
// takes it too while it would otherwise wait).
void DecodeJob(StripWorker& w, uint32_t job);
// Takes the next job if its slot is free now; false (nothing taken) else.
bool TakeJobNow(StripSession& s, uint32_t* job);
// Claims job j, taken or reserved, whose slot is free, for whoever decodes
// it; false when someone has claimed it already.
bool ClaimJob(StripSession& s, uint32_t j);

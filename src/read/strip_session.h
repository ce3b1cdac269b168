// The record one call's strip workers share with the calling thread
// (read/strip_workers.h says what they do). Jobs are the strips the call
// delivers rows from, in order: job j is decoded into slot j % SlotCount.
// Under the gate: a worker takes job NextJob and may fill its slot once the
// caller has released the job SlotCount before it (j < Released +
// SlotCount); it marks the slot Done with whether every byte the call needs
// came cleanly. The caller takes the jobs in order and releases each once
// its strip's rows are delivered, so a slot is written by one worker at a
// time and read only after it is Done.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/file.h"
#include "platform/os_thread.h"
#include "read/decoder_table.h"
#include "read/strip_codecs.h"

constexpr uint32_t MaxStripWorkers = 16;
constexpr uint32_t SlotsPerWorker = 4;

struct StripSlot {
    uint8_t* Bytes;   // SlotBytes of room
    uint32_t Job;     // the job it holds or is filled with; UINT32_MAX: none yet
    uint32_t Size;    // bytes decoded, once Done and Clean
    uint8_t Done;
    uint8_t Clean;    // every byte the call needs from the strip came, with no failure
};

struct StripWorker {
    OsThread Thread;
    void* Record;     // the worker's own decoder record
    uint8_t* Input;   // InputBytes of the strip's compressed bytes at a time
    struct StripSession* Session;
};

// Which strips the call delivers rows from: image rows First, First +
// Reduction, ... up to Last, in chunks of RowsPerChunk rows.
struct JobRows {
    uint64_t First;
    uint64_t Last;
    uint64_t Reduction;
    uint64_t RowsPerChunk;
    uint64_t RowBytes;  // decoded bytes of a file row
};

// How the calling thread reads the strip it is delivering.
enum class SlotUse : uint8_t {
    Undecided,  // the strip has begun; its first byte decides
    Serial,     // through the codec's own row, from the file
    FromSlot    // out of the slot of job HeldJob
};

struct StripSession {
    // Set before the workers start, read-only while they run.
    const StripCodec* Codec;
    FileHandle File;
    uint64_t FileLength;
    const uint64_t* Offsets;
    const uint64_t* ByteCounts;
    uint32_t ChunkCount;
    JobRows Rows;
    uint32_t JobCount;
    uint32_t SlotCount;
    uint32_t SlotBytes;
    uint32_t InputBytes;
    StripSlot Slots[MaxStripWorkers * SlotsPerWorker];
    StripWorker Workers[MaxStripWorkers];
    uint32_t WorkerCount;
    void* Block;  // the one allocation that holds the slots, records and inputs

    // Shared, under the gate (Stop is also read without it while decoding).
    OsGate Gate;
    uint32_t NextJob;
    uint32_t Released;
    std::atomic<uint8_t> Stop;

    // The calling thread's own.
    uint8_t Active;
    const DecoderRow* Serial;  // the codec's row, which the slot row falls back to
    DecoderRow SlotRow;
    uint32_t CallerJob;  // the next job the caller takes
    uint32_t HeldJob;
    uint8_t Holding;     // HeldJob is taken and not yet released
    uint32_t Strip;      // the strip being delivered; UINT32_MAX: none
    SlotUse Use;
    const uint8_t* Data;  // FromSlot: the strip's next decoded byte
    uint32_t Left;        // and how many follow
    uint32_t Taken;       // bytes taken from the slot so far
};

// Conditions of the gate.
constexpr uint32_t WakeSlotFree = 0;  // workers wait for a slot
constexpr uint32_t WakeSlotDone = 1;  // the caller waits for a strip

extern StripSession StripWork;

// The strip of job j, and how many of its rows from its first the call needs.
inline uint64_t JobStrip(const JobRows& r, uint32_t j) {
    if (r.Reduction <= r.RowsPerChunk) return r.First / r.RowsPerChunk + j;
    return (r.First + j * r.Reduction) / r.RowsPerChunk;
}

inline uint64_t JobNeedRows(const JobRows& r, uint64_t strip) {
    const uint64_t top = strip * r.RowsPerChunk;
    uint64_t end = top + r.RowsPerChunk - 1;
    if (end > r.Last) end = r.Last;
    const uint64_t lastIn = r.First + (end - r.First) / r.Reduction * r.Reduction;
    return lastIn - top + 1;
}

// The worker thread's body (arg: its StripWorker).
void RunStripWorker(void* arg);

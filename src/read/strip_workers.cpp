#include "read/strip_workers.h"

#include "platform/cpu_features.h"
#include "platform/memory.h"
#include "platform/worker_threads.h"
#include "read/chunk_map.h"
#include "read/direct_rows.h"
#include "read/reader_state.h"
#include "read/row_delivery.h"
#include "read/row_fast_paths.h"
#include "read/slot_strip_source.h"
#include "read/strip_session.h"

StripSession StripWork;

namespace {

// A slot holds one strip's decoded rows; strips larger than this are
// decoded serially (and so would gain little from the ring anyway).
constexpr uint64_t SlotBudget = 512 * 1024;
constexpr uint32_t InputBytes = 16 * 1024;
// A worker's stack: its loop and the raw decoders need a few hundred bytes.
constexpr uint32_t WorkerStackBytes = 128 * 1024;

constexpr uint64_t RoundUp64(uint64_t n) { return (n + 63) / 64 * 64; }

// The rows this call delivers; false when its strips cannot go to workers:
// bottom-up bands that take decoder notes, a start the row counter does not
// describe, strips too large for a slot, and tiles. Kinds whose samples
// pass the sample stage go as their stored rows, which the stage converts;
// separate planes as a job per plane's strip.
bool PlanJobRows(const RowPlan& plan, JobRows* rows) {
    const ReaderState& r = Reader;
    const ImageDescription& d = r.Description;
    if (plan.OutRows <= 0 || plan.Reduction < 1 || r.RowPhase > 1) return false;
    if (ImageIsTiled()) return false;
    if (r.Checkpoints.Notes != nullptr || RowsPerChunk() == 0 || plan.Geometry.FileRowBytes == 0) return false;
    const int64_t first = r.DecodeRow + 1 - r.RowPhase;
    if (first < 0) return false;
    rows->First = static_cast<uint64_t>(first);
    rows->Reduction = static_cast<uint64_t>(plan.Reduction);
    rows->Last = rows->First + static_cast<uint64_t>(plan.OutRows - 1) * rows->Reduction;
    rows->RowsPerChunk = RowsPerChunk();
    rows->RowBytes = plan.Geometry.StoredRowBytes;
    rows->ImageRows = d.ImageLength;
    rows->Planes = r.PlaneCount > 1 ? r.PlaneCount : 1;
    rows->ChunksPerPlane = r.PlaneCount > 1 ? r.ChunksPerPlane : 0;
    return rows->Last < d.ImageLength && rows->RowBytes <= SlotBudget / rows->RowsPerChunk;
}

// Strips of every plane read: the last plane's, which has the fewest where
// a table ends early.
uint32_t StripsOfEveryPlane(const JobRows& rows) {
    const uint32_t count = TableCount();
    if (rows.Planes <= 1) return count;
    const uint64_t base = static_cast<uint64_t>(rows.Planes - 1) * rows.ChunksPerPlane;
    if (base >= count) return 0;
    return count - base < rows.ChunksPerPlane ? static_cast<uint32_t>(count - base) : rows.ChunksPerPlane;
}

// Strips that every plane has; the strips past them fail the read
// serially.
uint32_t CountStrips(const JobRows& rows, uint32_t chunks) {
    const uint64_t perChunk = rows.RowsPerChunk;
    if (rows.First / perChunk >= chunks) return 0;
    if (rows.Reduction <= perChunk) {
        uint64_t last = rows.Last / perChunk;
        if (last >= chunks) last = chunks - 1;
        return static_cast<uint32_t>(last - rows.First / perChunk + 1);
    }
    const uint64_t delivered = (rows.Last - rows.First) / rows.Reduction + 1;
    const uint64_t inImage = (chunks * perChunk - rows.First + rows.Reduction - 1) / rows.Reduction;
    return static_cast<uint32_t>(delivered < inImage ? delivered : inImage);
}

// A top-down band read goes on in the next call inside a strip this call
// ends in: that strip is the calling thread's, as the next call continues
// its decoder.
bool LastStripGoesOn(const JobRows& rows, uint32_t jobs) {
    const ReaderState& r = Reader;
    if (jobs == 0 || r.ReadInProgress == 0 || r.BottomUpBands != 0) return false;
    const uint64_t strip = JobStrip(rows, jobs - 1);
    return JobNeedRows(rows, strip) < RowsOfChunk(static_cast<uint32_t>(strip));
}

// A strip or tile is decoded in some microseconds, often less than a wake
// from sleep takes: where a processor is free, a short spin comes first.
constexpr uint32_t SpinsWithRoom = 2000;

// Small strips are taken a few at a time, about TakeBytes of decoded rows,
// so that a worker reads their bytes (which mostly lie one after another)
// together and takes fewer jobs; while the call has enough jobs for every
// worker to take several such takes.
constexpr uint64_t TakeBytes = 32 * 1024;
constexpr uint32_t MostJobsPerTake = 8;

uint32_t JobsPerTake(uint64_t stripBytes, uint32_t jobs, uint32_t workers, uint32_t slots) {
    // Forced on, takes of three: a failure or a stop then falls inside one.
    if (StripWorkersSwitch > 0) return slots / 2 < 3 ? 1 : 3;
    uint64_t k = stripBytes > 0 ? TakeBytes / stripBytes : 1;
    if (k > MostJobsPerTake) k = MostJobsPerTake;
    const uint64_t spread = jobs / (4 * static_cast<uint64_t>(workers));
    if (k > spread) k = spread;
    // A take never waits for more slots than the ring has.
    if (k > slots / 2) k = slots / 2;
    return k > 1 ? static_cast<uint32_t>(k) : 1;
}

// The slots of bytesPerSlot each (as many as the rows' kind takes), records
// and inputs in one block; false when it cannot be had.
bool TakeMemory(StripSession& s, uint32_t workers, uint64_t bytesPerSlot) {
    const uint64_t slotBytes = RoundUp64(bytesPerSlot);
    const uint64_t recordBytes = RoundUp64(s.Codec->RecordBytes);
    // Separate planes: a strip is a job a plane, each slot a plane's strip,
    // so four strips' worth is four slots a plane.
    uint64_t perWorker = static_cast<uint64_t>(SlotsPerWorker) * s.Rows.Planes;
    if (s.Host.Bits != nullptr) {
        perWorker = PlacedSlotsBudget / slotBytes;
        if (perWorker > MostSlotsPerWorker) perWorker = MostSlotsPerWorker;
        if (perWorker < SlotsPerWorker) perWorker = SlotsPerWorker;
    }
    const uint64_t slotCount = static_cast<uint64_t>(workers) * perWorker;
    const uint64_t total = slotCount * slotBytes + (workers + 1) * (recordBytes + InputBytes);
    if (total > UINT32_MAX / 2) return false;
    uint8_t* block = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(total)));
    if (block == nullptr) return false;
    s.Block = block;
    s.SlotCount = static_cast<uint32_t>(slotCount);
    s.SlotBytes = static_cast<uint32_t>(slotBytes);
    s.InputBytes = InputBytes;
    for (uint32_t i = 0; i < s.SlotCount; i++, block += slotBytes) {
        StripSlot& slot = s.Slots[i];
        slot.Bytes = block;
        slot.Size = 0;
        slot.Clean = 0;
        slot.DoneJob.store(UINT32_MAX);
        slot.KeptJob.store(UINT32_MAX);
        slot.ClaimedJob.store(UINT32_MAX);
    }
    for (uint32_t i = 0; i <= workers; i++) {
        StripWorker& w = i < workers ? s.Workers[i] : s.Helper;
        w.Record = block;
        s.Codec->Make(block);
        w.Input = block + recordBytes;
        w.Session = &s;
        w.Thread = OsThread{0, RunStripWorker, &w};
        w.InputAt = 0;
        w.InputFill = 0;
        w.ReadEnd = 0;
        block += recordBytes + InputBytes;
    }
    return true;
}

// As many of the workers as the system starts; false when none.
bool StartWorkers(StripSession& s, uint32_t workers) {
    s.WorkerCount = 0;
    while (s.WorkerCount < workers && StartWorkerThread(&s.Workers[s.WorkerCount].Thread, WorkerStackBytes)) {
        s.WorkerCount++;
    }
    return s.WorkerCount > 0;
}

// Workers place the rows in the host's bitmap themselves where row delivery
// would take each whole row with one copy (no reduction, no columns cut):
// the calling thread then only counts them.
HostRows PlanHostRows(const RowPlan& plan) {
    HostRows h{};
    // The sample stage reads the stored bytes: they are not the host's pixels.
    if (Reader.Samples.Active) return h;
    if (WholeByteRowsDisabled || plan.Reduction != 1 || plan.SkipLeft != 0 || plan.SkipRight != 0 ||
        plan.ByteSource == nullptr || plan.RowStride <= 0 || plan.RequiredSize < plan.RowStride) {
        return h;
    }
    h.Bits = plan.Bits;
    h.FirstOffset = plan.RequiredSize - plan.RowStride;
    h.Stride = static_cast<uint32_t>(plan.RowStride);
    h.Pixels = plan.Geometry.FileWidth;
    h.PixelBits = plan.PixelBits;
    // The vector swap is chosen once, in module state: before any worker
    // runs, so that they only read the choice.
    if (h.PixelBits == 24) CpuHasSsse3();
    return h;
}

void ResetSession(StripSession& s, const StripCodec* codec, const JobRows& rows) {
    const ImageDescription& d = Reader.Description;
    s.Codec = codec;
    s.File = Reader.InputFile;
    s.FileLength = Reader.FileLength;
    s.Offsets = d.StripOffsets;
    s.ByteCounts = d.StripByteCounts;
    s.ChunkCount = StripsOfEveryPlane(rows);
    s.Rows = rows;
    s.Host = HostRows{};
    s.Block = nullptr;
    s.Process = WorkerProcess();
    s.Forked = 0;
    s.ReverseBits = d.FillOrder == 2 ? 1 : 0;
    s.Handoff.Stop.store(0);
    s.Active = 0;
    // A strip already under way goes on serially.
    for (SlotCursor& c : s.Cursors) c = SlotCursor{UINT32_MAX, SlotUse::Serial, nullptr, nullptr, 0, 0};
}

// The first job: the strip a band read is part-way through (in every plane
// alike) is not one.
uint32_t FirstJob(const JobRows& rows, uint32_t jobs) {
    const StripInputRecord& in = Reader.StripInput;
    return jobs > 0 && in.RowsLeft > 0 && JobStrip(rows, 0) < in.NextStrip ? rows.Planes : 0;
}

void ReadThroughSlots(StripSession& s, RowPlan& plan, const DecoderRow* serial) {
    s.Serial = serial;
    s.SlotRow = *serial;
    s.SlotRow.Bits = SlotStripBits;
    s.SlotRow.Bytes = SlotStripBytes;
    s.SlotRow.StripBegins = SlotStripBegins;
    if (serial->Restore != nullptr) s.SlotRow.Restore = SlotStripRestore;
    if (serial->StripRowsDone != nullptr) s.SlotRow.StripRowsDone = SlotStripRowsDone;
    Reader.Decoder = &s.SlotRow;
    s.Active = 1;
    // Under the sample stage the slots feed the stage, which row delivery reads.
    if (Reader.Samples.Active) {
        Reader.Samples.Inner = SlotStripBytes;
        return;
    }
    plan.BitSource = SlotStripBits;
    plan.ByteSource = SlotStripBytes;
    if (s.Host.Bits != nullptr) plan.RowPlaced = SlotRowPlaced;
}

bool BeginStripWorkers(RowPlan& plan) {
    const DecoderRow* serial = Reader.Decoder;
    const StripCodec* codec = FindStripCodec(Reader.Description.Compression);
    JobRows rows{};
    if (codec == nullptr || serial == nullptr || serial->StripBegins == nullptr || serial->Bytes == nullptr ||
        serial->Bits == nullptr || !PlanJobRows(plan, &rows)) {
        return false;
    }
    StripSession& s = StripWork;
    ResetSession(s, codec, rows);
    // Workers count jobs past the last as they find none left: far from 2^32.
    const uint64_t jobsOfStrips = static_cast<uint64_t>(CountStrips(rows, s.ChunkCount)) * rows.Planes;
    if (jobsOfStrips > UINT32_MAX / 2) return false;
    uint32_t jobs = static_cast<uint32_t>(jobsOfStrips);
    if (LastStripGoesOn(rows, jobs)) jobs -= rows.Planes;
    const uint32_t first = FirstJob(rows, jobs);
    const uint64_t stripBytes = rows.RowsPerChunk * rows.RowBytes;
    const uint32_t workers = ChooseWorkerCount(*codec, (jobs - first) * stripBytes, jobs - first, MaxStripWorkers);
    if (workers == 0) return false;
    s.Host = PlanHostRows(plan);
    const uint64_t slotBytes =
        s.Host.Bits != nullptr ? DirectSlotBytes(rows.RowsPerChunk, s.Host.Stride) : stripBytes;
    if (!TakeMemory(s, workers, slotBytes)) return false;
    s.JobCount = jobs;
    s.JobsPerTake = JobsPerTake(stripBytes, jobs - first, workers, s.SlotCount);
    s.Handoff.ReleaseBatch = s.SlotCount / 2 > 0 ? s.SlotCount / 2 : 1;
    s.Handoff.WorkersWaiting.store(0);
    s.Handoff.CallerWaits.store(0);
    s.Handoff.NextJob.store(first);
    s.Handoff.Released.store(first);
    s.CallerJob = first;
    s.ConsumedEnd = first;
    s.ReleasedHere = first;
    for (uint8_t& stolen : s.Stolen) stolen = 0;
    if (!OsGateBegin(&s.Handoff.Gate)) {
        MemFree(s.Block);
        return false;
    }
    s.Handoff.Spins = SpinsWhileWaiting(workers);
    if (!StartWorkers(s, workers)) {
        OsGateEnd(&s.Handoff.Gate);
        MemFree(s.Block);
        return false;
    }
    ReadThroughSlots(s, plan, serial);
    if (StripWorkersSwitch == 2) SlotStripsRunAhead();
    return true;
}

// In a child forked from the progress callback the workers and the gate's
// holders do not exist: nothing is waited for there. Once no worker runs,
// rows that workers placed and the call did not deliver get the host's
// bytes back.
void EndStripWorkers(RowPlan& plan) {
    StripSession& s = StripWork;
    SlotStripsEnd();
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
    RestoreAllHostRows(s, static_cast<uint64_t>(Reader.DecodeRow));
    plan.RowPlaced = nullptr;
    MemFree(s.Block);
    s.Block = nullptr;
    Reader.Decoder = s.Serial;
    if (Reader.Samples.Active) Reader.Samples.Inner = s.Serial->Bytes;
    s.Active = 0;
}

}  // namespace

uint32_t SpinsWhileWaiting(uint32_t workers) {
    return static_cast<uint64_t>(workers) + 1 < OsUsableProcessors() ? SpinsWithRoom : 0;
}

void DeliverRowsOnWorkers(RowPlan& plan) {
    const bool workers = BeginStripWorkers(plan);
    DeliverRows(plan);
    if (workers) EndStripWorkers(plan);
}

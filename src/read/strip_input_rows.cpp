// Uncompressed rows read from the file straight into the bitmap, many rows
// per read, bypassing StripBuffer. The strip input is left exactly where the
// byte stream would stand after the same rows.
#include "core/module_state.h"
#include "platform/file.h"
#include "read/chunk_map.h"
#include "read/fill_order.h"
#include "read/reader_state.h"
#include "read/strip_input.h"

namespace {

// The most bytes one run reads, well inside 32 bits.
constexpr uint32_t RunByteLimit = 1u << 30;

// Where a run stops: the strip holding its last row, that strip's rows not
// yet begun and bytes not yet read, and the rows the run takes.
struct RowRun {
    uint32_t Strip;
    uint32_t RowsLeft;
    uint64_t BytesLeft;
    uint32_t Rows;
};

// Rows that lie whole inside the avail bytes at file offset start and
// inside the file.
uint64_t WholeRows(uint64_t start, uint64_t avail, uint32_t rowBytes) {
    uint64_t inFile = start < Reader.FileLength ? Reader.FileLength - start : 0;
    return (avail < inFile ? avail : inFile) / rowBytes;
}

// Up to `rows` rows from strip `strip`, whose next row begins at file offset
// start with `rowsLeft` rows and `avail` bytes to go, and on into the strips
// that begin where the one before ends.
RowRun PlanRowRun(uint32_t strip, uint64_t start, uint64_t avail, uint32_t rowsLeft, uint32_t rowBytes,
                  uint32_t rows) {
    RowRun run{strip, rowsLeft, avail, 0};
    for (;;) {
        uint64_t n = WholeRows(start, run.BytesLeft, rowBytes);
        if (n > run.RowsLeft) n = run.RowsLeft;
        if (n > rows - run.Rows) n = rows - run.Rows;
        run.Rows += static_cast<uint32_t>(n);
        run.RowsLeft -= static_cast<uint32_t>(n);
        run.BytesLeft -= n * rowBytes;
        if (run.RowsLeft > 0 || run.Rows == rows) return run;
        uint64_t end = start + n * rowBytes;
        uint32_t next = run.Strip + 1;
        if (next >= ChunkCount() || ChunkOffset(next) != end ||
            WholeRows(end, ChunkByteCount(next), rowBytes) == 0) {
            return run;
        }
        run = RowRun{next, RowsOfChunk(next), ChunkByteCount(next), run.Rows};
        start = end;
    }
}

}  // namespace

uint32_t TakeRowRun(uint8_t* first, uintptr_t step, uint32_t rowBytes, uint32_t rows) {
    StripInputRecord& in = Reader.StripInput;
    const ImageDescription& d = Reader.Description;
    if (rowBytes == 0 || in.BufferRemaining != 0 || in.PendingBitCount != 0 || in.FileEnded != 0) return 0;
    if (rows > RunByteLimit / rowBytes) rows = RunByteLimit / rowBytes > 0 ? RunByteLimit / rowBytes : 1;
    // The next row opens strip NextStrip, or goes on in the strip before it.
    const bool opens = in.RowsLeft == 0;
    if (opens && in.NextStrip >= ChunkCount()) return 0;
    const uint32_t strip = opens ? in.NextStrip : in.NextStrip - 1;
    const uint64_t avail = opens ? ChunkByteCount(strip) : in.StripRemaining;
    const uint64_t start = ChunkOffset(strip) + ChunkByteCount(strip) - avail;
    RowRun run = PlanRowRun(strip, start, avail, opens ? RowsOfChunk(strip) : in.RowsLeft, rowBytes, rows);
    if (run.Rows == 0) return 0;
    if (opens && !SeekStripOffset(start)) {
        Fail(StatusShortTransfer);
        return 0;
    }
    const uint32_t n = run.Rows * rowBytes;
    uint32_t got = 0;
    bool ok = FileReadStrided(Reader.InputFile, StridedPieces{first, step, rowBytes, run.Rows}, n, &got);
    uint32_t whole = got / rowBytes;
    if (d.FillOrder == 2) {
        for (uint32_t i = 0; i < whole; i++) ReverseBitsOfBytes(first - static_cast<uintptr_t>(i) * step, rowBytes);
    }
    // Every row of the run lies inside the file as its length was read: one
    // that does not come is a read refused or cut short.
    if (!ok || got < n) {
        Fail(StatusShortTransfer);
        return whole;
    }
    if (opens || run.Strip != strip) StartAtStrip(run.Strip + 1);
    in.RowsLeft = run.RowsLeft;
    in.StripRemaining = run.BytesLeft;
    return run.Rows;
}

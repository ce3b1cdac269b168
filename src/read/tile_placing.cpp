// A worker puts a cleanly decoded tile's pixels straight into the host's
// rows, as tile delivery would, keeping what those bytes held before, and
// the calling thread puts them back for a tile the serial read would not
// have reached. Only pixels of whole bytes are placed this way: tiles then
// share no byte of a row, so no two threads write the same byte.
#include <cstring>

#include "read/differencing.h"
#include "read/row_placement.h"
#include "read/tile_session.h"

namespace {

// Where row i of the request's delivered pixels lies in the host's rows.
uint8_t* HostRowOf(const TilePlacement& p, const TileRequest& q, uint32_t i) {
    return q.Out + static_cast<intptr_t>(i) * q.OutStep + static_cast<uint64_t>(q.OutAt) * (p.PixelBits / 8);
}

}  // namespace

void PlaceTileJob(TileSession& s, TileSlot& slot, uint32_t job, uint8_t* decoded) {
    const TilePlacement& p = s.Place;
    const TileRequest q = ForecastRequest(p, s.Jobs[job].Chunk);
    const uint32_t pixelBytes = p.PixelBits / 8;
    const uint64_t start = p.Undo ? 0 : static_cast<uint64_t>(q.FirstColumn) * pixelBytes;
    const uint32_t firstPixel = p.Undo ? q.FirstColumn : 0;
    const size_t rowLength = static_cast<size_t>(q.Columns) * pixelBytes;
    for (uint32_t i = 0; i < q.Rows; i++) std::memcpy(slot.Saved + i * rowLength, HostRowOf(p, q, i), rowLength);
    // Marked before the first byte changes: a child forked from the callback
    // finds every changed tile marked.
    slot.PlacedJob = job;
    for (uint32_t i = 0; i < q.Rows; i++) {
        uint8_t* src = decoded + (q.FirstRow + static_cast<uint64_t>(i) * q.RowStep) * p.RowBytes + start;
        if (p.Undo) {
            UndoDifferencing(DifferencedRow{src, firstPixel + (q.Columns - 1) * q.ColumnStep + 1, p.Samples, p.SampleBits});
        }
        PlacePixelRun(PixelRun{src, firstPixel, q.ColumnStep, q.Columns, q.Out + static_cast<intptr_t>(i) * q.OutStep,
                             q.OutAt, p.PixelBits});
    }
}

void RestoreTileRows(const TileSession& s, uint32_t job) {
    const TilePlacement& p = s.Place;
    const TileSlot& slot = s.Slots[job % s.SlotCount];
    const TileRequest q = ForecastRequest(p, s.Jobs[job].Chunk);
    const size_t rowLength = static_cast<size_t>(q.Columns) * (p.PixelBits / 8);
    for (uint32_t i = 0; i < q.Rows; i++) std::memcpy(HostRowOf(p, q, i), slot.Saved + i * rowLength, rowLength);
}

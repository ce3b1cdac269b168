// Row delivery in whole bytes: when the bit source stands on a byte boundary
// (as it does at the start of every file row), a row is taken through the
// source's byte interface instead of pixel by pixel. The bytes stored, the
// counters and the status are exactly those of the pixel-by-pixel path.
#pragma once

#include "read/row_plan.h"

// Decodes the current file row, storing it when stored is set (tail and
// padding included) or dropping it. False, with nothing consumed, when the
// source is not byte-aligned; check the status after a true.
bool TryFastRow(RowPlan& plan, bool stored);

// Uncompressed rows stored whole (reduction 1, no window) go from the file
// straight into the bitmap, many rows per read; they then only have the pad
// bits of their last byte cleared, red and blue swapped (24 bits) and their
// padding zeroed, as TryFastRow does for one row. Delivers what it can from
// the next row on, taking the delivered rows off plan.OutRows and
// plan.RequiredSize, and leaves the rest (a row that a strip or the file
// cuts, rows dropped above a start) to the byte stream. The bytes stored, the
// counters and the status are those of row-by-row delivery.
void DeliverRowRuns(RowPlan& plan);

// Test seam: when set, every row goes pixel by pixel through the bit source
// (uncompressed RGB too, which otherwise comes straight from the strip
// buffer), so that tests can hold the whole-byte paths against it. Only test builds
// (VORTIFF_TEST_HOOKS) can set it; elsewhere it is a constant that folds away.
// RowRunsDisabled turns off DeliverRowRuns alone, so that they can also be
// held against the one-row byte paths where a read ends inside a row.
#ifdef VORTIFF_TEST_HOOKS
extern bool WholeByteRowsDisabled;
extern bool RowRunsDisabled;
#else
constexpr bool WholeByteRowsDisabled = false;
constexpr bool RowRunsDisabled = false;
#endif

// The row source: where decoding of a row starts, and passing over the rows
// a reduced read drops. It asks the chunk map (read/chunk_map.h) which chunk
// holds a row and opens it through the strip input, with the seek and the
// read-ahead hints that go with it, so that row delivery only asks for rows.
#pragma once
#include <cstdint>

#include "read/row_plan.h"

// Decoding starts at image row `row`: its chunk opened at the row's offset
// (uncompressed), started from a decoder note (bottom-up bands), or decoded
// from the chunk's start with the rows above dropped.
void StartAtRow(int64_t row);
// Before a file row of a reduced read: when the reduction drops it and the
// next stored row lies in a later strip (or, uncompressed, far down this
// one), decoding starts afresh at that row instead. Strips own their rows, so
// the rows delivered are the same; the strips and rows passed over are not
// read, so a damaged or missing one no longer fails the read, as rows past a
// window's last do not.
void SkipDroppedRows(const RowPlan& plan);

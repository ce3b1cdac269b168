// What a ReadTIFF call delivers in each mode: the row plan, the band state of
// a band read, the strip and row at which decoding starts, the bit source.
#pragma once

#include "read/read_driver.h"
#include "read/row_plan.h"

void PlanCall(const ReadRequest& request, RowPlan& plan);
// Before a file row of a reduced read: when the reduction drops it and the
// next stored row lies in a later strip (or, uncompressed, far down this
// one), decoding starts afresh at that row instead. Strips own their rows, so
// the rows delivered are the same; the strips and rows passed over are not
// read, so a damaged or missing one no longer fails the read, as rows past a
// window's last do not.
void SkipDroppedRows(const RowPlan& plan);

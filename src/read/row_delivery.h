// Decoded file rows into the host's bottom-up bitmap: sub-sampling, window
// columns, dropped leading rows, BGR order for RGB, zero padding to 4 bytes.
#pragma once
#include <cstdint>

#include "read/row_plan.h"

void DeliverRows(RowPlan& plan);
// Writes the low n bits (1 to 32) of value at OutCursor/OutBitsFree, most
// significant bit first.
void PutBits(uint32_t n, uint32_t value);

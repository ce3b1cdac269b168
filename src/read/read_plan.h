// What a ReadTIFF call delivers in each mode: the row plan, the band state of
// a band read, the row at which decoding starts, the bit source.
#pragma once

#include "read/read_driver.h"
#include "read/row_plan.h"

void PlanCall(const ReadRequest& request, RowPlan& plan);

// Decoded file rows into the host's bottom-up bitmap: the rows a call
// stores taken from their source (pixel by pixel, in whole bytes, straight
// from the strip buffer, or tile by tile), dropped leading rows passed over,
// progress reported per row. Where each row's pixels land is row placement's
// (read/row_placement.h).
#pragma once

#include "read/row_plan.h"

void DeliverRows(RowPlan& plan);

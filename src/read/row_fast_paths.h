// Whole-row shortcuts of row delivery that give exactly the bytes of the
// pixel-by-pixel path, taken when a stored row needs no column selection.
#pragma once

#include "read/row_plan.h"

// Delivers the current stored row in bulk when the plan allows it, tail
// included; false when the general path must do it. Check the status after.
bool TryFastRow(RowPlan& plan);

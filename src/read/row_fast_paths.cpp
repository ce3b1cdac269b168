#include "read/row_fast_paths.h"

bool TryFastRow(RowPlan&) { return false; }

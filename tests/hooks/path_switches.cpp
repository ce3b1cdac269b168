// The switches that make the reader take its general paths, for tests that
// hold the fast paths against them; linked into the test builds only.
#include "read/row_fast_paths.h"

bool WholeByteRowsDisabled;
bool RowRunsDisabled;

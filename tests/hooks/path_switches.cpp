// The switches that make the reader and the writer take their general paths,
// for tests that hold the fast paths against them; linked into the test
// builds only.
#include "platform/faults.h"
#include "read/row_fast_paths.h"
#include "tiff/red_blue_swap.h"

bool WholeByteRowsDisabled;
bool RowRunsDisabled;
bool ShuffleSwapDisabled;
bool UnnamedNewFilesDisabled;

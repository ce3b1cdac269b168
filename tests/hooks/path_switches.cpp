// The switches that make the reader and the writer take their general paths,
// for tests that hold the fast paths against them; linked into the test
// builds only.
#include "pixels/red_blue_swap.h"
#include "platform/faults.h"
#include "read/row_fast_paths.h"
#include "read/strip_workers.h"
#include "write/writer_state.h"
#include "read/tile_row_cache.h"

bool WholeByteRowsDisabled;
bool RowRunsDisabled;
bool ShuffleSwapDisabled;
bool UnnamedNewFilesDisabled;
int8_t StripWorkersSwitch;
uint64_t ClassicFileLimit = LargestFileSize;
uint64_t TileRowCacheBudget = 64ull << 20;

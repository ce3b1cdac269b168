// Strips decoded by worker threads inside one call. When a call delivers
// rows from many compressed strips, W workers (W from the processors the
// process may use; none for small images) decode the strips the call needs,
// in order, each into a slot of a bounded ring (or, where a row is a plain
// copy, straight into the host's bitmap: read/direct_rows.h), while the
// calling thread runs row delivery as always and takes each strip's decoded
// bytes from its slot (or counts its placed rows). A strip whose worker did
// not decode every byte the call needs cleanly (a damaged, short or missing
// strip, the file ended) is decoded by the calling thread itself, the serial
// way, so that rows, statuses and progress are exactly the serial read's. The threads exist only inside the
// call; the module lock stays with the caller, and workers touch nothing but
// the session handed to them (their records, the slots, the host's rows of
// their strips, positional reads of the file).
#pragma once
#include <cstdint>

#include "read/row_plan.h"

// Row delivery for the planned call, with workers where they pay.
void DeliverRowsOnWorkers(RowPlan& plan);

// How long a thread of a call with `workers` workers spins before it sleeps
// while it waits for another: a spin keeps a processor busy, so there is
// none unless the workers and the calling thread leave one of the process's
// processors free. Otherwise a thread of the system's (or another process's)
// that shares a processor with them would take its time from the thread
// being waited for.
uint32_t SpinsWhileWaiting(uint32_t workers);

// Test seam: 1 starts workers for every call that could use them (small
// images too), each taking three strips at a time, -1 for none; 0 leaves
// it to the library. 2 is 1, with the
// calling thread waiting, before it reads its first strip, until the
// workers have decoded every strip their slots have room for: strips after
// one that fails or stops the read are then always decoded already. 3 is
// 1, with the first worker beginning no job of its takes before the
// calling thread is done with it: the caller takes each of those itself. Only test builds
// (VORTIFF_TEST_HOOKS) can set it; elsewhere it is a constant that folds away.
#ifdef VORTIFF_TEST_HOOKS
extern int8_t StripWorkersSwitch;
#else
constexpr int8_t StripWorkersSwitch = 0;
#endif

// Strips decoded on worker threads: the same reads with the library on one
// processor (its serial read: the calling thread is pinned to the processor
// it runs on, so the library starts no workers) and on every processor the
// process may use, alternately, with the plain read floor of the same file.
#pragma once
#include <string>

// only: run just the cases whose name holds it (all when empty).
void ReportStripWorkers(const std::string& folder, int reps, const std::string& only);

// One case each: check that both sides give the same bytes, then time them.
#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "ab_timer.h"
#include "bench_cases.h"
#include "bench_options.h"
#include "report_table.h"

// Runs per side, from the seconds that one run of both sides took (negative:
// not known): as many as fit a short budget per case, from 3 to 7, so that a
// full run stays within a few minutes.
int RepsFor(double roundSeconds, const BenchOptions& options);

// Seconds since start.
double SecondsSince(std::chrono::steady_clock::time_point start);

// Times the sides the options ask for, alternately with the case's floor, as
// many runs as firstRound allows, and fills row's seconds and the memcpy
// floor for bytes. Vortiff is not timed when both sides ran and its check
// left a note; the floors only when both sides run.
void TimeSides(ResultRow& row, const BenchOptions& options, double firstRound, size_t bytes, CaseJobs jobs);

ResultRow RunReadCase(const ReadCase& c, const InputFile& file, const BenchOptions& options);
ResultRow RunStoreCase(const StoreCase& c, const std::string& folder, const BenchOptions& options);

// The performance targets, judged on one run's rows: each line names its
// measure, the run's figures and "met" or "MISSED".
#pragma once
#include <vector>

#include "report_table.h"

// "32-bit x86", "64-bit x86-64" or the pointer width: what this build is.
const char* BuildArchitecture();

// Targets 1 to 7, then every case below 1.0 against libtiff.
void PrintTargets(const std::vector<ResultRow>& rows);

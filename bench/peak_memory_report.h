// Peak memory of a read and a store, at three image sizes, for both sides:
// the library's own share must not grow with the image.
#pragma once
#include <string>

#include "bench_cases.h"

void ReportPeakMemory(const CasePlan& plan, const std::string& folder, int scale);

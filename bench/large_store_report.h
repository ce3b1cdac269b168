// A store whose file passes 4 GiB, which is written as BigTIFF: 40,000 x
// 41,667 RGB (5.0 GB), uncompressed, in parts of 64 MiB from one host
// buffer. Reports its time, the memory it adds, and libtiff's check of the
// file (a BigTIFF whose first, middle and last strips hold their rows).
// Needs 11 GB free in the scratch folder, else says so and skips.
#pragma once
#include <string>

void ReportLargeStore(const std::string& folder);

// A band read of an image whose bitmap passes 2 GiB: 40,000 x 30,000 RGB
// (a 3.6 GB bitmap) as a small file whose strips share one block of rows,
// read bottom up into 64 MiB. Reports its time and the memory it adds.
#pragma once
#include <string>

void ReportLargeBandRead(const std::string& folder);

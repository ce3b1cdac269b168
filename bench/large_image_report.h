// A band read of an image whose bitmap passes 2 GiB: 40,000 x 30,000 RGB
// (a 3.6 GB bitmap) as a small file whose strips share one block of rows,
// read bottom up into 64 MiB. Reports its time and the memory it adds.
#pragma once
#include <string>

void ReportLargeBandRead(const std::string& folder);

// Bottom-up bands inside one large compressed strip (the layout of writers
// that put a whole image in one strip): 4,096 x 4,096 8-bit LZW and PackBits in one strip,
// read whole and in 64 KiB and 4 KiB bands; the time of each.
void ReportBandCosts(const std::string& folder);

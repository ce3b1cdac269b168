// The fixed cost of a call, apart from any image: what every export pays for
// the module lock (uncontended) and the float guard, measured on calls that
// do almost nothing else, and what a progress callback adds per row.
#pragma once
#include <string>

// Prints the table; folder is the scratch folder for the one image it reads.
void ReportCallOverhead(const std::string& folder);

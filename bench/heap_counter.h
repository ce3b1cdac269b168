// Exact heap use of a job: this program's malloc family wraps the C
// library's and, while counting is on, keeps the bytes in use and their peak.
// The library's MemAlloc and libtiff's _TIFFmalloc both end in malloc.
#pragma once
#include <cstdint>

// False when the wrappers are left out (sanitizer builds have their own).
bool HeapCountAvailable();
void StartHeapCount();
// Peak of the bytes allocated and not yet freed since StartHeapCount.
int64_t HeapPeakBytes();
// Blocks handed out since StartHeapCount (a realloc counts as one).
int64_t HeapAllocationCount();
void StopHeapCount();

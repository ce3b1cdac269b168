// Interpreting one directory entry into the image description.
#pragma once
#include <cstdint>

void HandleEntry(const uint8_t* entry);

// The entries that allocate tables (entry_tables.cpp).
void HandleStripTable(const uint8_t* entry, uint32_t count, uint64_t*& table);
void HandleColorMap(const uint8_t* entry, uint32_t count);
// Fetches the colour map of the last ColorMap entry, after the directory.
void FetchColorMap();

// The entries only recorded for the layouts and kinds not yet delivered
// (entry_records.cpp). An entry whose values cannot be had is left
// unrecorded without a status; only a failed allocation or file read is
// reported.
void RecordEntry(uint16_t tag, const uint8_t* entry, uint32_t count);

// After the directory: a BitsPerSample of one value stands for every sample.
void SpreadBitsPerSample();

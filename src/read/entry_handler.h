// Interpreting one 12-byte directory entry into the image description.
#pragma once
#include <cstdint>

void HandleEntry(const uint8_t* entry);

// The entries that allocate tables (entry_tables.cpp).
void HandleStripTable(const uint8_t* entry, uint32_t count, uint64_t*& table);
void HandleColorMap(const uint8_t* entry, uint32_t count);
// Fetches the colour map of the last ColorMap entry, after the directory.
void FetchColorMap();

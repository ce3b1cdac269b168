// Memory blocks for the reader's tables and the writer's strip list.
#pragma once
#include <cstdint>

// A block of size bytes, or null when the request fails.
void* MemAlloc(uint32_t size);
// Releases a block from MemAlloc; null is ignored.
void MemFree(void* block);

/*
 * Wraps malloc and free with fault injection and block counting.
 */
#include "platform/memory.h"

#include <cstdlib>

#include "platform/faults.h"

void* MemAlloc(uint32_t size) {
    if (NextFault(FaultAlloc) != FaultNone) return nullptr;
    // malloc(0) may return null, which would read as failure.
    void* block = std::malloc(size > 0 ? size : 1);
    if (block != nullptr) NoteBlockTaken();
    return block;
}

void MemFree(void* block) {
    if (block == nullptr) return;
    std::free(block);
    NoteBlockReleased();
}

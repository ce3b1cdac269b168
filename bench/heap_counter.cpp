/*
 * Replaces the C library's allocation functions with wrappers that forward to it and, while
 * counting is on, track bytes in use, their peak and the number of blocks. StartHeapCount resets
 * the totals and the getters may be read after StopHeapCount, which only stops the counting. In
 * address sanitizer builds the wrappers are left out and the totals stay zero.
 */
#include "heap_counter.h"

#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VORTIFF_BENCH_NO_HEAP_COUNT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORTIFF_BENCH_NO_HEAP_COUNT 1
#endif
#endif

namespace {

bool Counting = false;
int64_t InUse = 0;
int64_t Peak = 0;
int64_t Allocations = 0;

}  // namespace

#ifndef VORTIFF_BENCH_NO_HEAP_COUNT
namespace {

void Count(void* p, int sign) {
    if (!Counting || p == nullptr) return;
    // Uses the block's real size, which may exceed the request, because free is not told a size
    // and both directions must use the same measure.
    InUse += sign * static_cast<int64_t>(malloc_usable_size(p));
    if (InUse > Peak) Peak = InUse;
    if (sign > 0) Allocations++;
}

}  // namespace

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    Count(p, 1);
    return p;
}

void* calloc(size_t count, size_t n) {
    void* p = __libc_calloc(count, n);
    Count(p, 1);
    return p;
}

void* realloc(void* old, size_t n) {
    // The old block must be measured before the call, since it may be gone afterwards.
    Count(old, -1);
    void* p = __libc_realloc(old, n);
    // A failed realloc keeps the old block.
    Count(p != nullptr ? p : (n != 0 ? old : nullptr), 1);
    return p;
}

void free(void* p) {
    Count(p, -1);
    __libc_free(p);
}
}
#endif

bool HeapCountAvailable() {
#ifdef VORTIFF_BENCH_NO_HEAP_COUNT
    return false;
#else
    return true;
#endif
}

void StartHeapCount() {
    InUse = 0;
    Peak = 0;
    Allocations = 0;
    Counting = true;
}

int64_t HeapPeakBytes() { return Peak; }

int64_t HeapAllocationCount() { return Allocations; }

void StopHeapCount() { Counting = false; }

// The leading bytes of two rows of equal length exchanged in vectors, for
// the read-ahead's putting of rows read in file order into a bottom-up
// bitmap. The rows must not overlap.
#pragma once
#include <cstdint>

// Exchanges the rows' first bytes, 32 at a time, and returns how many: a
// multiple of 32, or 0 where the processor has no SSE2 (the caller's plain
// loop then does them all).
uint32_t SwapRowsWithVectors(uint8_t* a, uint8_t* b, uint32_t bytes);

// Only a build whose baseline lacks SSE2 (the 32-bit x86 one) gains by it:
// elsewhere the compiler makes vector code of the plain loop itself.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__i386__) && !defined(__SSE2__)
constexpr bool RowSwapWantsVectors = true;
#else
constexpr bool RowSwapWantsVectors = false;
#endif

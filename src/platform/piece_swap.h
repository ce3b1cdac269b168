// The leading bytes of two pieces of equal length exchanged in vectors, for
// the read-ahead's putting of pieces read in one run back in the order of a
// downward step. The pieces must not overlap.
#pragma once
#include <cstdint>

// Exchanges the pieces' first bytes, 32 at a time, and returns how many: a
// multiple of 32, or 0 where the processor has no SSE2 (the caller's plain
// loop then does them all).
uint32_t SwapPiecesWithVectors(uint8_t* a, uint8_t* b, uint32_t bytes);

// Only a build whose baseline lacks SSE2 (the 32-bit x86 one) gains by it:
// elsewhere the compiler makes vector code of the plain loop itself.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__i386__) && !defined(__SSE2__)
constexpr bool PieceSwapWantsVectors = true;
#else
constexpr bool PieceSwapWantsVectors = false;
#endif

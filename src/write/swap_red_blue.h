// The red-blue swap of RGB rows as the writer converts them: SSSE3's byte
// shuffle where the processor has one, the plain swap (tiff/rgb_order.h)
// elsewhere. The same bytes either way.
#pragma once
#include <cstdint>

// Three-byte pixels with their first and last bytes swapped; dst may be src
// (in place) but must not otherwise overlap it.
void SwapRedBlueRow(uint8_t* dst, const uint8_t* src, uint32_t pixels);

// Test seam: when set, the plain swap runs even where the shuffle could, so
// that tests can hold one against the other. Only test builds
// (VORTIFF_TEST_HOOKS) can set it; elsewhere it is a constant that folds away.
#ifdef VORTIFF_TEST_HOOKS
extern bool ShuffleSwapDisabled;
#else
constexpr bool ShuffleSwapDisabled = false;
#endif

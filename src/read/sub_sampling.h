// The sub-sampling counters of row delivery: a row or pixel is stored when
// its counter is 1; advancing takes it from the reduction back to 1, else up
// by one (a counter set below 1 for a start inside a strip counts up to 1).
#pragma once
#include <cstdint>

inline int32_t Advance(int32_t phase, int32_t reduction) { return phase == reduction ? 1 : phase + 1; }
inline int64_t Advance(int64_t phase, int32_t reduction) { return phase == reduction ? 1 : phase + 1; }

// A column counter (always 1 to reduction) after k more pixels; in 32 bits,
// so that a 32-bit build divides without a library call once per row.
inline int32_t AdvanceBy(int32_t phase, uint32_t k, int32_t reduction) {
    const uint32_t r = static_cast<uint32_t>(reduction);
    return static_cast<int32_t>((static_cast<uint32_t>(phase - 1) + k % r) % r) + 1;
}

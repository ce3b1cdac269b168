// The sample stage's conversions (read/sample_stage.h), over runs of whole
// units: 16-bit samples to the nearest 8-bit value, their horizontal
// differencing undone first where the stage says so; extra samples dropped;
// 2-bit values widened to 4-bit indices; separate planes interleaved. in
// and out never overlap: stored bytes lie in a strip buffer or a piece,
// delivered ones in the host's bitmap or a piece.
#pragma once
#include <cstdint>

#include "read/sample_stage.h"

// `units` stored units of in into their delivered bytes at out.
void ConvertUnits(SampleStageRecord& s, const uint8_t* in, uint8_t* out, uint32_t units);
// The kept samples of `units` pixels, plane k's at planes[k], interleaved
// into out.
void InterleavePlanes(SampleStageRecord& s, uint8_t* const* planes, uint8_t* out, uint32_t units);

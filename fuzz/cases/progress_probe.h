// The progress callback of the fuzz cases: counts its calls, answers stop at
// a chosen call, and notes what a later check needs: the last fraction, a
// fraction outside 0 to 1, and whether it stopped a row step (not the final
// 1.0 call, whose answer is ignored).
#pragma once
#include <cstdint>

#include "vortiff.h"

struct ProgressProbeRecord {
    uint32_t Calls;
    uint32_t StopAt;  // the call (1-based) that answers stop; 0: never
    float Last;
    bool OutOfRange;
    bool StoppedStep;
};

extern ProgressProbeRecord Probe;

void ArmProbe(uint32_t stopAt);
// Forgets what the previous call saw, keeping the call count and StopAt.
void NextProbeCall();
uint8_t VORTIFF_CALL ProbeProgress(float fraction);

#include "progress_probe.h"

ProgressProbeRecord Probe;

void ArmProbe(uint32_t stopAt) { Probe = ProgressProbeRecord{0, stopAt, -1.0f, false, false}; }

void NextProbeCall() {
    Probe.Last = -1.0f;
    Probe.StoppedStep = false;
}

uint8_t VORTIFF_CALL ProbeProgress(float fraction) {
    Probe.Calls++;
    Probe.Last = fraction;
    if (!(fraction >= 0.0f && fraction <= 1.0f)) Probe.OutOfRange = true;
    bool stop = Probe.Calls == Probe.StopAt;
    if (stop && fraction < 1.0f) Probe.StoppedStep = true;
    return stop ? 0 : 1;
}

// The call of the host's progress callback itself, made once the host's
// float environment is back in place (core/host_float.h).
#pragma once
#include <cstdint>

#include "vortiff.h"

// Calls callback with the float whose bits are fractionBits. The argument
// is prepared beforehand, as an integer, because the host's x87 state may
// hold a pending unmasked exception that the library's own first x87
// instruction would raise. On 32-bit x86 the stack pointer is also put
// back after the call, which costs nothing and keeps a callback declared
// cdecl (which leaves its argument behind) from unbalancing the library's
// frame, and the direction flag is cleared as the library's code expects.
uint8_t CallProgress(ProgressCallback callback, uint32_t fractionBits);

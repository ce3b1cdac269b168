// Calls a function through a hand-written thunk that pushes its argument
// slots itself and measures the stack pointer around the call, so that a
// callee that removes too few or too many bytes (a convention mismatch) shows
// up as a non-zero delta instead of being repaired by the caller's epilogue.
// Only meaningful on 32-bit x86, where stdcall and cdecl differ.
#pragma once
#include <cstdint>

#if defined(_WIN32) && defined(__i386__)
#define VORTIFF_STACK_CHECK 1

// Pushes slots[count - 1] ... slots[0], calls fn, returns its EAX. *stackDelta
// receives the stack pointer after the call minus the one before the pushes:
// 0 for a stdcall callee that took count slots, -4 * count for a cdecl callee.
extern "C" uint32_t VortiffCallChecked(const void* fn, const uint32_t* slots, uint32_t count,
                                       int32_t* stackDelta);
#endif

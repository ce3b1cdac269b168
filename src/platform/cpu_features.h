// Vector instructions beyond the build's baseline, chosen at run time: the
// 32-bit build's baseline has none, and a host may run either build on an
// older processor. Where the compiler cannot target x86, nothing is offered.
#pragma once

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__i386__) || defined(__x86_64__))
#define VORTIFF_X86_VECTORS 1
// A function using instructions of isa ("sse2", "ssse3"). On 32-bit x86 a
// caller may align the stack to 4 bytes only (Windows promises no more), so
// such a function realigns it before it spills a vector.
#if defined(__i386__)
#define VORTIFF_VECTOR_CODE(isa) __attribute__((target(isa), force_align_arg_pointer))
#else
#define VORTIFF_VECTOR_CODE(isa) __attribute__((target(isa)))
#endif
#else
#define VORTIFF_X86_VECTORS 0
#endif

// Whether the processor has them; asked of it once and kept. Callers run
// under the module lock, as every read and store does.
bool CpuHasSse2();
bool CpuHasSsse3();

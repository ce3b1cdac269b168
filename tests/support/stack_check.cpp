#include "stack_check.h"

#ifdef VORTIFF_STACK_CHECK
// cdecl, so the caller cleans up our own four arguments. EDI holds the stack
// pointer expected back from the callee; the frame is restored from EBP, so a
// misbehaving callee cannot unbalance this function itself. The pushes are
// placed so that the callee is entered with a 16-byte aligned stack.
asm(R"(
    .text
    .globl _VortiffCallChecked
    .def _VortiffCallChecked; .scl 2; .type 32; .endef
_VortiffCallChecked:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 8(%ebp), %eax
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
    leal 0(,%ecx,4), %edx
    movl %esp, %edi
    subl %edx, %edi
    andl $-16, %edi
    addl %edx, %edi
    movl %edi, %esp
1:
    testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:
    call *%eax
    movl %esp, %edx
    subl %edi, %edx
    movl 20(%ebp), %ecx
    movl %edx, (%ecx)
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");
#endif

// The privileged routines of the tests, in the iopl_text section.
#include "io_test.h"

// Without this a routine's last call becomes a jump, and the callee then
// returns straight to ordinary code, which has no privilege.
#define KEEP_FRAME __attribute__((optimize("no-optimize-sibling-calls")))

IOPL_CODE KEEP_FRAME void PrivilegedSample(USHORT usPort, USHORT usSel, ULONG ulOffset, ULONG ulCount)
{
    IoDisableInterrupts();
    IoRepInsb(usPort, usSel, ulOffset, ulCount);
    IoEnableInterrupts();
}

IOPL_CODE KEEP_FRAME void PrivilegedDisableInterrupts()
{
    IoDisableInterrupts();
}

IOPL_CODE KEEP_FRAME void PrivilegedEnableInterrupts()
{
    IoEnableInterrupts();
}

IOPL_CODE void PlainPrivilegedSample(USHORT usPort, USHORT usSel, ULONG ulOffset, ULONG ulCount)
{
    IoDisableInterrupts();
    IoRepInsb(usPort, usSel, ulOffset, ulCount);
    IoEnableInterrupts();
}

__attribute__((noinline)) void UnprivilegedSample(USHORT usPort, USHORT usSel, ULONG ulOffset, ULONG ulCount)
{
    IoDisableInterrupts();
    IoRepInsb(usPort, usSel, ulOffset, ulCount);
    IoEnableInterrupts();
}

__attribute__((noinline)) void UnprivilegedDisableInterrupts()
{
    IoDisableInterrupts();
}

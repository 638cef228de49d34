// SPDX-License-Identifier: GPL-3.0-or-later
// The privileged routines of the tests, in the iopl_text section.
#include "io_test.h"

// Brackets a counted port read with interrupts off and on, in routines marked IOPL_CODE and in
// ordinary ones, so that tests can make the same calls from both kinds of code.
IOPL_CODE void PrivilegedSample(USHORT usPort, USHORT usSel, ULONG ulOffset, ULONG ulCount)
{
    IoDisableInterrupts();
    IoRepInsb(usPort, usSel, ulOffset, ulCount);
    IoEnableInterrupts();
}

IOPL_CODE void PrivilegedDisableInterrupts() { IoDisableInterrupts(); }

IOPL_CODE void PrivilegedEnableInterrupts() { IoEnableInterrupts(); }

IOPL_CODE void PlainPrivilegedSample(USHORT usPort, USHORT usSel, ULONG ulOffset, ULONG ulCount)
{
    IoDisableInterrupts();
    IoRepInsb(usPort, usSel, ulOffset, ulCount);
    IoEnableInterrupts();
}

// Without noinline the body could be merged into its caller and not run as a routine of its own.
__attribute__((noinline)) void UnprivilegedSample(USHORT usPort, USHORT usSel, ULONG ulOffset, ULONG ulCount)
{
    IoDisableInterrupts();
    IoRepInsb(usPort, usSel, ulOffset, ulCount);
    IoEnableInterrupts();
}

__attribute__((noinline)) void UnprivilegedDisableInterrupts() { IoDisableInterrupts(); }

// SPDX-License-Identifier: GPL-3.0-or-later
// The burst read, alone in the code section that holds I/O privilege.
#include "capture/capture.h"

IOPL_CODE void PORTSAMPLE(USHORT usPort, USHORT usSel, ULONG ulOffset, ULONG ulCount)
{
    // There are no segment registers to save and load on this machine: the
    // burst addresses the destination through the selector it is given, and
    // it always stores upwards, so nothing else precedes the reads.
    IoDisableInterrupts();
    IoRepInsb(usPort, usSel, ulOffset, ulCount);
    IoEnableInterrupts();
}

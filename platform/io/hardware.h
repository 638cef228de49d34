// The system calls behind the hardware device, replaceable so that tests can
// watch which port is asked for, when the capability is in effect, and play
// the kernel's refusals.
#pragma once

#include "platform/types.h"

namespace plat {

struct IoHardwareCalls {
    // As ioperm(2): 0, or -1 with errno set.
    int (*pfnIoperm)(unsigned long ulFrom, unsigned long ulNum, int fOn);
    // As IoSetRawioEffective.
    int (*pfnSetRawio)(bool fEffective);
    // One repeated string input of cb bytes from the port to pb.
    void (*pfnInsb)(USHORT usPort, BYTE *pb, size_t cb);
    // The kernel's lockdown state, as /sys/kernel/security/lockdown shows it.
    const char *pszLockdownPath;
};

IoHardwareCalls IoRealHardwareCalls();
// Installs calls for every hardware device and returns the ones before.
IoHardwareCalls IoSetHardwareCalls(const IoHardwareCalls &calls);

// Raises CAP_SYS_RAWIO into the calling thread's effective set, or drops it
// from it, leaving the permitted set alone: 0, or -1 with errno set (EPERM
// when the capability is not permitted).
int IoSetRawioEffective(bool fEffective);

}  // namespace plat

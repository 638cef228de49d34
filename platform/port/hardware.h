// SPDX-License-Identifier: GPL-3.0-or-later
// The system calls behind the hardware device, replaceable so that tests can
// watch which port is asked for, when the capability is in effect, and play
// the kernel's refusals; and the one grant-and-read step that the port
// reader (or, without one, the program itself) takes for a burst.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/types.h"

namespace plat {

// The kernel's I/O permission bitmap covers ports 0x000 to 0x3FF only.
constexpr USHORT IO_PERM_LAST_PORT = 0x3FF;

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

// How a burst of the real port went.
enum IoGrantOutcome : int32_t {
    IO_GRANT_READ = 0,      // every byte read
    IO_GRANT_REFUSED,       // ioperm refused, with iErrno
    IO_GRANT_ABOVE_BITMAP,  // the port lies above 0x3FF
    IO_GRANT_STUCK,         // the capability could not be dropped after the grant
    IO_GRANT_MALFORMED,     // the port reader refused the request
    IO_GRANT_NO_MEMORY,     // the port reader had no shared memory for it, with iErrno
    IO_GRANT_READER_GONE,   // the port reader has ended
};

struct IoGrantResult {
    int32_t iOutcome;
    int32_t iErrno;
    bool fHeldRawio;  // whether the capability could be raised for the grant
};

// Permission for exactly the one port, then the burst, then the permission
// dropped; CAP_SYS_RAWIO is in effect only while ioperm grants. On anything
// but IO_GRANT_READ pb is left alone.
IoGrantResult IoGrantAndRead(const IoHardwareCalls &calls, USHORT usPort, BYTE *pb, size_t cb);

// Raises CAP_SYS_RAWIO into the calling thread's effective set, or drops it
// from it, leaving the permitted set alone: 0, or -1 with errno set (EPERM
// when the capability is not permitted).
int IoSetRawioEffective(bool fEffective);
// Whether the calling thread holds the capability in its permitted set.
bool IoRawioPermitted();
// Gives the capability up for good in every set this thread can change and
// sets no-new-privileges: 0, or -1 with errno set.
int IoGiveUpRawio();
// Keeps CAP_SYS_RAWIO permitted (not in effect) and no other capability,
// and sets no-new-privileges: 0, or -1 with errno set.
int IoKeepOnlyRawio();

}  // namespace plat

// SPDX-License-Identifier: GPL-3.0-or-later
// The ppdev backend: the registers of each parallel port that the kernel
// knows, read through /dev/parportN, one ioctl per byte. The paths and the
// calls are replaceable so that tests run without the device.
#pragma once

#include "platform/types.h"

namespace plat {

struct IoPpdevCalls {
    // One folder parportN per port, whose file base-addr starts with the
    // port's base address in decimal.
    const char *pszProcDir;
    // The folder of the device nodes parportN.
    const char *pszDevDir;
    // As open(pszPath, O_RDWR | O_CLOEXEC), ioctl(2) and close(2).
    int (*pfnOpen)(const char *pszPath);
    int (*pfnIoctl)(int fd, unsigned long ulRequest, void *pv);
    int (*pfnClose)(int fd);
};

IoPpdevCalls IoRealPpdevCalls();
// Installs calls for every ppdev device and returns the ones before.
IoPpdevCalls IoSetPpdevCalls(const IoPpdevCalls &calls);

// The next burst through ppdev tells again that each byte is one system call.
void IoForgetPpdevNote();

}  // namespace plat

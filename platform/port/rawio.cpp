// SPDX-License-Identifier: GPL-3.0-or-later
// CAP_SYS_RAWIO, the one capability that port permissions need, handled
// with the bare system calls: the port reader and the start of the process
// use these before any library (libcap included) has been initialised.
#include <errno.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/port/hardware.h"

namespace plat {
namespace {

struct Caps {
    __user_cap_header_struct hdr;
    __user_cap_data_struct aData[_LINUX_CAPABILITY_U32S_3];
};

bool GetCaps(Caps *pcaps)
{
    pcaps->hdr = {_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &pcaps->hdr, pcaps->aData) == 0;
}

bool SetCaps(Caps *pcaps)
{
    pcaps->hdr = {_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &pcaps->hdr, pcaps->aData) == 0;
}

constexpr unsigned RAWIO_CAP_WORD = CAP_SYS_RAWIO / 32;
constexpr __u32 RAWIO_CAP_BIT = 1u << (CAP_SYS_RAWIO % 32);

}  // namespace

int IoSetRawioEffective(bool fEffective)
{
    Caps caps;
    if (!GetCaps(&caps)) return -1;
    if (fEffective)
        caps.aData[RAWIO_CAP_WORD].effective |= RAWIO_CAP_BIT;
    else
        caps.aData[RAWIO_CAP_WORD].effective &= ~RAWIO_CAP_BIT;
    return SetCaps(&caps) ? 0 : -1;
}

bool IoRawioPermitted()
{
    Caps caps;
    return GetCaps(&caps) && (caps.aData[RAWIO_CAP_WORD].permitted & RAWIO_CAP_BIT) != 0;
}

int IoGiveUpRawio()
{
    // The bounding set can only be cut with CAP_SETPCAP (root); without it
    // no-new-privileges keeps the capability from coming back through exec.
    prctl(PR_CAPBSET_DROP, CAP_SYS_RAWIO, 0, 0, 0);
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_LOWER, CAP_SYS_RAWIO, 0, 0);
    Caps caps;
    if (!GetCaps(&caps)) return -1;
    caps.aData[RAWIO_CAP_WORD].permitted &= ~RAWIO_CAP_BIT;
    caps.aData[RAWIO_CAP_WORD].effective &= ~RAWIO_CAP_BIT;
    caps.aData[RAWIO_CAP_WORD].inheritable &= ~RAWIO_CAP_BIT;
    if (!SetCaps(&caps)) return -1;
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
}

int IoKeepOnlyRawio()
{
    for (int iCap = 0; prctl(PR_CAPBSET_READ, iCap, 0, 0, 0) >= 0; ++iCap)
        if (iCap != CAP_SYS_RAWIO) prctl(PR_CAPBSET_DROP, iCap, 0, 0, 0);
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    Caps caps;
    if (!GetCaps(&caps)) return -1;
    const __u32 ulRawio = caps.aData[RAWIO_CAP_WORD].permitted & RAWIO_CAP_BIT;
    caps = {};
    caps.aData[RAWIO_CAP_WORD].permitted = ulRawio;
    if (!SetCaps(&caps)) return -1;
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
}

namespace {

// A process that keeps the capability (root, or a test) starts with it in
// effect. Capabilities belong to each thread, so it is dropped before main,
// while the process has its one thread: every thread made later inherits
// the set without it.
__attribute__((constructor)) void DropRawioAtStart() { IoSetRawioEffective(false); }

}  // namespace
}  // namespace plat

// SPDX-License-Identifier: GPL-3.0-or-later
// The hardware device: the real I/O port. Permission is taken for exactly the
// one port just before the burst and dropped right after it, never for all
// ports at once (iopl); CAP_SYS_RAWIO is in effect only while ioperm grants,
// and the burst itself is one repeated string input. With a port reader the
// reader takes these steps; without one (no capability to separate) the
// program takes them itself, and the kernel's refusal says why.
#include "platform/port/hardware.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/io/device.h"
#include "platform/port/portreader.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

namespace plat {
namespace {

constexpr const char *PPDEV_INSTEAD =
    "PM_PORTS=ppdev reads the registers of a parallel port through the kernel's driver instead,\n"
    "  with no privilege beyond the lp group.";

#if defined(__x86_64__) || defined(__i386__)
int RealIoperm(unsigned long ulFrom, unsigned long ulNum, int fOn) { return ioperm(ulFrom, ulNum, fOn); }

void RealInsb(USHORT usPort, BYTE *pb, size_t cb)
{
    __asm__ volatile("cld\n\trep insb" : "+D"(pb), "+c"(cb) : "d"(usPort) : "memory", "cc");
}
#else
// Without x86 port instructions there is nothing to grant.
int RealIoperm(unsigned long, unsigned long, int)
{
    errno = ENOSYS;
    return -1;
}

void RealInsb(USHORT, BYTE *, size_t) {}
#endif

constexpr IoHardwareCalls REAL_CALLS = {RealIoperm, IoSetRawioEffective, RealInsb, "/sys/kernel/security/lockdown"};
IoHardwareCalls g_calls = REAL_CALLS;

// The bracketed word of the lockdown file ("none [integrity] confidentiality"),
// or empty when the file is absent.
std::string LockdownMode(const char *pszPath)
{
    FILE *pf = fopen(pszPath, "r");
    if (!pf) return "";
    char ach[128] = "";
    const bool fRead = fgets(ach, sizeof ach, pf) != nullptr;
    fclose(pf);
    const char *pszOpen = fRead ? strchr(ach, '[') : nullptr;
    const char *pszClose = pszOpen ? strchr(pszOpen, ']') : nullptr;
    return pszClose ? std::string(pszOpen + 1, pszClose) : "";
}

// The file that setcap must mark: the executable itself, whatever name it
// was started by.
std::string ExecutablePath()
{
    char ach[PATH_MAX];
    const ssize_t cch = readlink("/proc/self/exe", ach, sizeof ach - 1);
    return cch > 0 ? std::string(ach, (size_t)cch) : std::string(program_invocation_name);
}

std::string IopermRefusal(int iErrno, bool fHeldRawio, const char *pszLockdownPath)
{
    std::string str = std::string("ioperm: ") + strerror(iErrno);
    if (iErrno == ENOSYS || iErrno == EINVAL)
        return str +
               ".\n  This kernel was built without I/O port permissions (ioperm), so no privilege "
               "grants them.\n  " +
               PPDEV_INSTEAD;
    if (iErrno != EPERM) return str + ".";
    const std::string strMode = LockdownMode(pszLockdownPath);
    if (!strMode.empty() && strMode != "none")
        return str + ".\n  The kernel is in lockdown (" + strMode +
               "), which refuses port access to every program,\n  even one run by root or holding "
               "CAP_SYS_RAWIO.\n  " +
               PPDEV_INSTEAD;
    if (fHeldRawio)
        return str + ", although the program holds CAP_SYS_RAWIO.\n  Something beyond the capability "
                     "forbids port access here, such as a security module or a container's policy.";
    return str +
           ".\n  The program does not hold CAP_SYS_RAWIO. Grant it to the executable (it never needs "
           "to run as root):\n    sudo setcap cap_sys_rawio+ep " +
           ExecutablePath();
}

std::string Explain(const IoGrantResult &result, const char *pszLockdownPath)
{
    switch (result.iOutcome) {
        case IO_GRANT_ABOVE_BITMAP:
            return "ioperm grants only ports 0x000 to 0x3FF, where the kernel's I/O permission bitmap ends.\n  Ports "
                   "above 0x3FF would need the privilege over all ports (iopl), which this program never takes.";
        case IO_GRANT_STUCK:
            return std::string("CAP_SYS_RAWIO could not be dropped after the grant (") + strerror(result.iErrno) +
                   "), and no port is read while it is in effect.";
        case IO_GRANT_MALFORMED:
            return "the port reader refused the request as malformed.";
        case IO_GRANT_NO_MEMORY:
            return std::string("no shared memory for the burst: ") + strerror(result.iErrno) + ".";
        case IO_GRANT_READER_GONE:
            return "the port reader, the process that holds CAP_SYS_RAWIO for the program, has ended;\n  no port "
                   "can be read until the program is started again.";
        default:
            return IopermRefusal(result.iErrno, result.fHeldRawio, pszLockdownPath);
    }
}

class HardwareDevice final : public IoDevice {
public:
    explicit HardwareDevice(USHORT usPort) : m_usPort(usPort) {}

    // One string input: every byte arrives, or (refused) none.
    size_t ReadBurst(IoClock, BYTE *pb, size_t cb) override
    {
        const IoReaderEnds *preader = IoProcessPortReader();
        const IoGrantResult result =
            preader ? IoReaderBurst(*preader, m_usPort, pb, cb) : IoGrantAndRead(g_calls, m_usPort, pb, cb);
        if (result.iOutcome == IO_GRANT_READ) return cb;
        Refuse(Explain(result, g_calls.pszLockdownPath).c_str());
        return 0;
    }

    // Any port at all: a card's lines or a converter's level, so both unless
    // the user says which.
    IoSignalInfo SignalInfo() const override
    {
        IoSignalInfo info;
        info.fAnalog = true;
        info.fKindKnown = false;
        return info;
    }

private:
    // Once per port: a refused burst leaves the buffer as it was.
    void Refuse(const char *pszWhy)
    {
        if (m_fTold) return;
        m_fTold = true;
        fprintf(stderr, "port bus: no access to I/O port 0x%04X: %s\n  The samples stay as they were.\n", m_usPort,
                pszWhy);
    }

    USHORT m_usPort;
    bool m_fTold = false;
};

}  // namespace

IoGrantResult IoGrantAndRead(const IoHardwareCalls &calls, USHORT usPort, BYTE *pb, size_t cb)
{
    if (usPort > IO_PERM_LAST_PORT) return {IO_GRANT_ABOVE_BITMAP, 0, false};
    // Without the capability ioperm still runs: its answer tells a kernel
    // that has no port permissions from one that withholds them.
    const bool fRaised = calls.pfnSetRawio(true) == 0;
    const bool fGranted = calls.pfnIoperm(usPort, 1, 1) == 0;
    const int iErrno = errno;
    if (fRaised && calls.pfnSetRawio(false) != 0) {
        const int iDropErrno = errno;
        if (fGranted) calls.pfnIoperm(usPort, 1, 0);
        return {IO_GRANT_STUCK, iDropErrno, fRaised};
    }
    if (!fGranted) return {IO_GRANT_REFUSED, iErrno, fRaised};
    calls.pfnInsb(usPort, pb, cb);
    calls.pfnIoperm(usPort, 1, 0);
    return {IO_GRANT_READ, 0, fRaised};
}

IoHardwareCalls IoRealHardwareCalls() { return REAL_CALLS; }

IoHardwareCalls IoSetHardwareCalls(const IoHardwareCalls &calls)
{
    const IoHardwareCalls callsBefore = g_calls;
    g_calls = calls;
    return callsBefore;
}

std::unique_ptr<IoDevice> IoMakeHardwareDevice(USHORT usPort) { return std::make_unique<HardwareDevice>(usPort); }

}  // namespace plat

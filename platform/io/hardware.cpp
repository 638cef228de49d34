// The hardware device: the real I/O port. Permission is taken for exactly the
// one port just before the burst and dropped right after it, never for all
// ports at once (iopl); the burst itself is one repeated string input.
#include "platform/io/hardware.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "platform/io/device.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

namespace plat {
namespace {

// The highest port that ioperm can grant.
constexpr USHORT kIoPermLastPort = 0x3FF;

#if defined(__x86_64__) || defined(__i386__)
int RealIoperm(unsigned long ulFrom, unsigned long ulNum, int fOn)
{
    return ioperm(ulFrom, ulNum, fOn);
}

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

constexpr IoHardwareCalls kRealCalls = {RealIoperm, RealInsb, "/sys/kernel/security/lockdown"};
IoHardwareCalls g_calls = kRealCalls;

// The bracketed word of the lockdown file ("none [integrity] confidentiality"),
// or empty when the file is absent.
std::string LockdownMode(const char *pszPath)
{
    FILE *pf = fopen(pszPath, "r");
    if (!pf)
        return "";
    char ach[128] = "";
    const bool fRead = fgets(ach, sizeof ach, pf) != nullptr;
    fclose(pf);
    const char *pszOpen = fRead ? strchr(ach, '[') : nullptr;
    const char *pszClose = pszOpen ? strchr(pszOpen, ']') : nullptr;
    return pszClose ? std::string(pszOpen + 1, pszClose) : "";
}

class HardwareDevice final : public IoDevice {
public:
    explicit HardwareDevice(USHORT usPort) : m_usPort(usPort) {}

    void ReadBurst(IoClock, BYTE *pb, size_t cb) override
    {
        if (m_usPort > kIoPermLastPort) {
            Refuse("ioperm grants only ports 0x000 to 0x3FF, and this program never takes the "
                   "privilege over all ports (iopl), so ports above 0x3FF cannot be read.");
            return;
        }
        if (g_calls.pfnIoperm(m_usPort, 1, 1) != 0) {
            RefuseErrno(errno);
            return;
        }
        g_calls.pfnInsb(m_usPort, pb, cb);
        g_calls.pfnIoperm(m_usPort, 1, 0);
    }

private:
    void RefuseErrno(int iErrno)
    {
        std::string str = std::string("ioperm: ") + strerror(iErrno) + ".";
        if (iErrno == ENOSYS)
            str += "\n  This kernel offers no I/O port permissions (it was built without them);"
                   "\n  on a kernel that has them, grant port access with:";
        else
            str += "\n  Grant the program port access with:";
        str += std::string("\n    sudo setcap cap_sys_rawio+ep ") + program_invocation_name;
        const std::string strMode = LockdownMode(g_calls.pszLockdownPath);
        if (!strMode.empty() && strMode != "none")
            str += "\n  The kernel is in lockdown (" + strMode +
                   "), and a kernel in lockdown refuses port access even to root.";
        Refuse(str.c_str());
    }

    // Once per port: a refused burst leaves the buffer as it was.
    void Refuse(const char *pszWhy)
    {
        if (m_fTold)
            return;
        m_fTold = true;
        fprintf(stderr, "port bus: no access to I/O port 0x%04X: %s\n  The samples stay as they were.\n",
                m_usPort, pszWhy);
    }

    USHORT m_usPort;
    bool m_fTold = false;
};

}  // namespace

IoHardwareCalls IoRealHardwareCalls()
{
    return kRealCalls;
}

IoHardwareCalls IoSetHardwareCalls(const IoHardwareCalls &calls)
{
    const IoHardwareCalls callsBefore = g_calls;
    g_calls = calls;
    return callsBefore;
}

std::unique_ptr<IoDevice> IoMakeHardwareDevice(USHORT usPort)
{
    return std::make_unique<HardwareDevice>(usPort);
}

}  // namespace plat

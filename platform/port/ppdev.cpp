// SPDX-License-Identifier: GPL-3.0-or-later
// The ppdev device: one register of a parallel port, read through the
// kernel's parport driver. Port addresses map to registers by each port's
// base address: the data register at base, status at base + 1, control at
// base + 2. No ioperm and no capability: the device node's group (lp) is all
// it needs.
#include "platform/port/ppdev.h"

#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "platform/io/device.h"

namespace plat {
namespace {

// Turns a port address into a device that reads one parallel-port register. Making a device lists
// the kernel's ports afresh and matches the address against their bases; an address that matches
// none still gets a device, one whose bursts read nothing and tell why. A matched device opens,
// claims, reads, releases and closes the node within each burst, and returns how many bytes
// arrived from the start of the buffer. The node's path is fixed when the device is made, while
// the functions are looked up in the shared call table at each use.
int RealOpen(const char *pszPath) { return open(pszPath, O_RDWR | O_CLOEXEC); }

int RealIoctl(int fd, unsigned long ulRequest, void *pv) { return ioctl(fd, ulRequest, pv); }

constexpr IoPpdevCalls REAL_CALLS = {"/proc/sys/dev/parport", "/dev", RealOpen, RealIoctl, close};
// Read without a lock by every burst and every device being made, so it is to be replaced only
// while no other thread does either.
IoPpdevCalls g_calls = REAL_CALLS;

std::atomic<bool> g_fNoteTold{false};

// In the order of their offsets from the base.
struct Register {
    unsigned long ulRequest;
    const char *pszRequest;
};
constexpr Register REGISTERS[] = {
    {PPRDATA, "PPRDATA"},
    {PPRSTATUS, "PPRSTATUS"},
    {PPRCONTROL, "PPRCONTROL"},
};
// Bounds both the address match and the ranges shown in the refusal, so a register added to the
// table widens both.
constexpr unsigned long REGISTER_COUNT = sizeof REGISTERS / sizeof REGISTERS[0];

struct Parport {
    unsigned long ulNumber;
    unsigned long ulBase;
};

// The ports that the parport driver lists, in the order of their numbers.
std::vector<Parport> FindParports(const char *pszProcDir)
{
    std::vector<Parport> parports;
    DIR *pdir = opendir(pszProcDir);
    if (!pdir) return parports;
    while (const dirent *pent = readdir(pdir)) {
        const char *pszName = pent->d_name;
        char *pszEnd;
        // The digit test comes before strtoul because strtoul would also take a sign or leading
        // blanks. Names such as "default" drop out here.
        if (strncmp(pszName, "parport", 7) != 0 || !isdigit((unsigned char)pszName[7])) continue;
        const unsigned long ulNumber = strtoul(pszName + 7, &pszEnd, 10);
        if (*pszEnd) continue;
        FILE *pf = fopen((std::string(pszProcDir) + "/" + pszName + "/base-addr").c_str(), "r");
        if (!pf) continue;
        // Starts empty so that strtoul has a terminated string to parse even when fgets reads
        // nothing.
        char ach[64] = "";
        const bool fRead = fgets(ach, sizeof ach, pf) != nullptr;
        fclose(pf);
        // Parsing stops at the first character that is not a digit, so a line "888 1912" gives
        // 888, which is 0x378.
        const unsigned long ulBase = strtoul(ach, &pszEnd, 10);
        if (fRead && pszEnd != ach) parports.push_back({ulNumber, ulBase});
    }
    closedir(pdir);
    // readdir promises no order. Sorting by number keeps the refusal's list stable, puts 10 after
    // 2, and lets the lowest number win if two ranges overlap.
    std::sort(parports.begin(), parports.end(),
              [](const Parport &a, const Parport &b) { return a.ulNumber < b.ulNumber; });
    return parports;
}

std::string DevicePath(const Parport &parport)
{
    return std::string(g_calls.pszDevDir) + "/parport" + std::to_string(parport.ulNumber);
}

// Once per port, as every device of the bus tells a refusal.
class TellingDevice : public IoDevice {
protected:
    explicit TellingDevice(USHORT usPort) : m_usPort(usPort) {}

    // strWhat follows the port's name, as in "I/O port 0x0378: what".
    void Tell(const char *pszBefore, const std::string &strWhat)
    {
        if (m_fTold) return;
        m_fTold = true;
        fprintf(stderr, "port bus: %sI/O port 0x%04X: %s\n", pszBefore, m_usPort, strWhat.c_str());
    }
    void Refuse(const std::string &strWhy) { Tell("no access to ", strWhy + "\n  The samples stay as they were."); }

private:
    USHORT m_usPort;
    bool m_fTold = false;
};

class UnmappedDevice final : public TellingDevice {
public:
    UnmappedDevice(USHORT usPort, const std::vector<Parport> &parports) : TellingDevice(usPort)
    {
        // The reason is composed once, from the ports listed when the device was made; a driver
        // loaded later does not change what this device says.
        if (parports.empty()) {
            m_strWhy = std::string("PM_PORTS=ppdev reads only parallel ports,\n  and the kernel lists none in ") +
                       g_calls.pszProcDir + " (sudo modprobe parport_pc loads their driver).";
            return;
        }
        m_strWhy = "PM_PORTS=ppdev reads only the registers of the parallel ports\n  (data at the base address, "
                   "status at base + 1, control at base + 2):";
        for (const Parport &parport : parports) {
            char ach[64];
            // A base of 888 shows as 0x0378-0x037A: three registers, the last at base + 2.
            snprintf(ach, sizeof ach, "\n    0x%04lX-0x%04lX ", parport.ulBase, parport.ulBase + REGISTER_COUNT - 1);
            m_strWhy += ach + DevicePath(parport);
        }
    }

    size_t ReadBurst(IoClock, BYTE *, size_t) override
    {
        Refuse(m_strWhy);
        return 0;
    }

private:
    std::string m_strWhy;
};

// Every failed burst is told: the first in full, the next ones a line each,
// and past those, once every hundred and when a burst comes whole again.
constexpr unsigned FAILURES_TOLD_EACH = 10;
// With these limits failure 1 is told in full, 2 to 10 get a line each, 11 to 109 are only
// counted, and 110 brings the line for 100 together; the next such line comes at 210 unless a
// whole burst intervenes.
constexpr unsigned FAILURES_TOLD_TOGETHER = 100;

class PpdevDevice final : public IoDevice {
public:
    PpdevDevice(USHORT usPort, std::string strPath, const Register &reg)
        : m_usPort(usPort), m_strPath(std::move(strPath)), m_reg(reg)
    {
    }

    size_t ReadBurst(IoClock, BYTE *pb, size_t cb) override
    {
        const int fd = g_calls.pfnOpen(m_strPath.c_str());
        if (fd < 0) {
            RefuseOpen(errno, cb);
            return 0;
        }
        // The driver refuses register reads on a descriptor that has not claimed the port.
        if (g_calls.pfnIoctl(fd, PPCLAIM, nullptr) != 0) {
            // The text is built before the close, which may overwrite errno.
            const std::string strWhy = "PPCLAIM of " + m_strPath + ": " + strerror(errno);
            g_calls.pfnClose(fd);
            Failed("no access to ", strWhy + ".\n  The samples stay as they were.", strWhy, 0, cb);
            return 0;
        }
        // Reached only after a successful claim, so a port that cannot be opened does not use up
        // the note. The exchange lets just one thread print it.
        if (!g_fNoteTold.exchange(true))
            fprintf(stderr, "port bus: PM_PORTS=ppdev: each byte is one system call (an ioctl of /dev/parportN), so a "
                            "burst is much slower\n  than one string input, and the kernel may run other work between "
                            "any two of its reads.\n");
        size_t i = 0;
        // Stops at the first failing read: if the sixth of 8 fails, i is 5, bytes 0 to 4 are
        // filled and the rest of pb is untouched.
        while (i < cb && g_calls.pfnIoctl(fd, m_reg.ulRequest, pb + i) == 0)
            ++i;
        // Saved before release and close can change it; it has meaning only when the loop stopped
        // early.
        const int iErrno = errno;
        g_calls.pfnIoctl(fd, PPRELEASE, nullptr);
        g_calls.pfnClose(fd);
        if (i == cb) {
            Whole();
            return cb;
        }
        const std::string strWhy = std::string(m_reg.pszRequest) + " of " + m_strPath + ": " + strerror(iErrno);
        Failed("",
               std::string(m_reg.pszRequest) + " of " + m_strPath + " failed after " + std::to_string(i) + " of " +
                   std::to_string(cb) + " reads: " + strerror(iErrno) + ".\n  Samples " + std::to_string(i) +
                   " and later stay as they were.",
               strWhy, i, cb);
        return i;
    }

private:
    void RefuseOpen(int iErrno, size_t cb)
    {
        const std::string strWhy = "open " + m_strPath + ": " + strerror(iErrno);
        std::string str = strWhy + ".";
        if (iErrno == EACCES || iErrno == EPERM)
            str += "\n  ppdev needs no privilege beyond the lp group, which owns the device; join it with"
                   "\n    sudo usermod -aG lp $USER\n  and log in again.";
        else if (iErrno == ENOENT)
            str += "\n  The ppdev driver makes the device: sudo modprobe ppdev";
        Failed("no access to ", str + "\n  The samples stay as they were.", strWhy, 0, cb);
    }

    // strFull, after pszBefore, tells the first failure; strWhy goes into
    // the shorter lines after it.
    void Failed(const char *pszBefore, const std::string &strFull, const std::string &strWhy, size_t cbArrived,
                size_t cb)
    {
        m_cFailed++;
        // Recorded for untold failures too, since the collected line quotes the latest one.
        m_strLast = std::to_string(cbArrived) + " of " + std::to_string(cb) + " bytes arrived (" + strWhy + ")";
        if (m_cFailed == 1) {
            Say(pszBefore, strFull);
        } else if (m_cFailed <= FAILURES_TOLD_EACH) {
            Say("", "burst " + std::to_string(m_cFailed) + " failed too: " + m_strLast + "." +
                        (m_cFailed == FAILURES_TOLD_EACH ? " Further failures are told together." : ""));
        } else if (++m_cUntold == FAILURES_TOLD_TOGETHER) {
            SayUntold("");
        }
    }

    void Whole()
    {
        // After 37 failures in a row, 10 have had their own lines and 27 are reported here. The
        // total in m_cFailed is not reset, so a failure after a whole burst is not told in full
        // again.
        if (m_cUntold != 0) SayUntold(" before this one came whole");
    }

    void SayUntold(const char *pszWhen)
    {
        Say("", std::to_string(m_cUntold) + " more bursts failed" + pszWhen + ", the last with " + m_strLast + ".");
        m_cUntold = 0;
    }

    void Say(const char *pszBefore, const std::string &strWhat)
    {
        fprintf(stderr, "port bus: %sI/O port 0x%04X: %s\n", pszBefore, m_usPort, strWhat.c_str());
    }

    USHORT m_usPort;
    std::string m_strPath;
    // A reference, so the entry must outlive the device; those in REGISTERS last as long as the
    // program.
    const Register &m_reg;
    unsigned m_cFailed = 0;  // bursts that failed
    unsigned m_cUntold = 0;  // failed since the last line
    std::string m_strLast;   // how the last failure went
};

}  // namespace

IoPpdevCalls IoRealPpdevCalls() { return REAL_CALLS; }

IoPpdevCalls IoSetPpdevCalls(const IoPpdevCalls &calls)
{
    const IoPpdevCalls callsBefore = g_calls;
    // Copies the path pointers, not their text, so the strings must stay valid while installed.
    // Devices already made keep their old path but use the new functions from their next call.
    g_calls = calls;
    return callsBefore;
}

void IoForgetPpdevNote() { g_fNoteTold = false; }

std::unique_ptr<IoDevice> IoMakePpdevDevice(USHORT usPort)
{
    // For a base of 0x378, port 0x379 has offset 1 and gets PPRSTATUS, while 0x37B has offset 3
    // and matches nothing.
    const std::vector<Parport> parports = FindParports(g_calls.pszProcDir);
    for (const Parport &parport : parports)
        if (usPort >= parport.ulBase && usPort - parport.ulBase < REGISTER_COUNT)
            return std::make_unique<PpdevDevice>(usPort, DevicePath(parport), REGISTERS[usPort - parport.ulBase]);
    // The refusal is left to the first burst; making the device prints nothing and does not return
    // null.
    return std::make_unique<UnmappedDevice>(usPort, parports);
}

}  // namespace plat

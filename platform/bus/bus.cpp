// SPDX-License-Identifier: GPL-3.0-or-later
// The port space: which device answers each port, the bus clock, the data
// selector, and the privileged burst that reads one port into memory.
#include "platform/bus/bus.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/io.h"
#include "platform/port/ppdev.h"
#include "platform/port/privilege.h"
#include "platform/record/record.h"

namespace plat {
namespace {

// A flat segment spans 4 GB: a burst must end within it.
constexpr uint64_t SEGMENT_BYTES = 0x100000000ull;

struct Bus {
    std::mutex mtx;
    bool fConfigured = false;
    ULONG ulNsPerRead = IO_DEFAULT_NS_PER_READ;
    uint64_t ullClock = 0;
    std::unordered_map<USHORT, std::unique_ptr<IoDevice>> devices;
    // Makes the device of a port that nothing was put on.
    std::unique_ptr<IoDevice> (*pfnUnlisted)(USHORT usPort) = nullptr;
    IOBURST last = {};
    // The burst under way that can be ended early, apart from mtx, which
    // the burst holds.
    std::mutex mtxWaiting;
    IoDevice *pdevWaiting = nullptr;
    IoClock clockWaiting = {};
};

// Never destroyed, so that a burst late in the process's exit still finds it.
Bus &TheBus()
{
    static Bus *pbus = new Bus;
    return *pbus;
}

std::unique_ptr<IoDevice> FloatingDevice(USHORT) { return IoMakeConstDevice(0xFF); }

// The recording's settings are taken again with each bench; a setting the
// recorder does not take is returned.
std::string InstallLocked(Bus &bus, IoBench bench)
{
    bus.devices.clear();
    for (auto &[usPort, pdev] : bench.devices)
        bus.devices[usPort] = std::move(pdev);
    bus.pfnUnlisted = FloatingDevice;
    bus.ulNsPerRead = bench.ulNsPerRead;
    bus.ullClock = 0;
    bus.last = {};
    bus.fConfigured = true;
    std::string strWhy;
    if (!IoRecordTo(getenv("PM_RECORD"), getenv("PM_RECORD_AS"), getenv("PM_RECORD_LEVEL"), &strWhy)) return strWhy;
    return "";
}

std::string InstallHardwareLocked(Bus &bus)
{
    std::string strWhy = InstallLocked(bus, IoBench{});
    bus.pfnUnlisted = IoMakeHardwareDevice;
    return strWhy;
}

std::string InstallPpdevLocked(Bus &bus)
{
    std::string strWhy = InstallLocked(bus, IoBench{});
    bus.pfnUnlisted = IoMakePpdevDevice;
    IoForgetPpdevNote();
    return strWhy;
}

void TellSetting(const std::string &strWhy)
{
    if (!strWhy.empty()) fprintf(stderr, "port bus: %s\n", strWhy.c_str());
}

// PM_PORTS unset or empty: the demo bench; "hw": the real ports; "ppdev":
// the parallel ports through their driver; anything else: the path of a
// bench file. A bench file that cannot be used stops the
// program, as a misconfigured machine would not start.
void EnsureConfigured()
{
    Bus &bus = TheBus();
    std::string strError;
    {
        std::lock_guard<std::mutex> lock(bus.mtx);
        if (bus.fConfigured) return;
        const char *pszPorts = getenv("PM_PORTS");
        IoBench bench;
        if (!pszPorts || !*pszPorts)
            strError = InstallLocked(bus, IoDemoBench());
        else if (std::string(pszPorts) == "hw")
            strError = InstallHardwareLocked(bus);
        else if (std::string(pszPorts) == "ppdev")
            strError = InstallPpdevLocked(bus);
        else if (IoReadBench(pszPorts, &bench, &strError))
            strError = InstallLocked(bus, std::move(bench));
        else
            strError = "PM_PORTS: " + strError;
        if (strError.empty()) return;
    }
    fprintf(stderr, "port bus: %s\n", strError.c_str());
    exit(2);
}

}  // namespace

void IoBusUseBench(IoBench bench)
{
    Bus &bus = TheBus();
    std::lock_guard<std::mutex> lock(bus.mtx);
    TellSetting(InstallLocked(bus, std::move(bench)));
}

bool IoBusUseBenchText(const std::string &strText, const char *pszName, const char *pszBaseDir, std::string *pstrError)
{
    IoBench bench;
    if (!IoParseBench(strText, pszName, pszBaseDir, &bench, pstrError)) return false;
    IoBusUseBench(std::move(bench));
    return true;
}

bool IoBusUseBenchFile(const char *pszPath, std::string *pstrError)
{
    IoBench bench;
    if (!IoReadBench(pszPath, &bench, pstrError)) return false;
    IoBusUseBench(std::move(bench));
    return true;
}

void IoBusUseHardware()
{
    Bus &bus = TheBus();
    std::lock_guard<std::mutex> lock(bus.mtx);
    TellSetting(InstallHardwareLocked(bus));
}

void IoBusUsePpdev()
{
    Bus &bus = TheBus();
    std::lock_guard<std::mutex> lock(bus.mtx);
    TellSetting(InstallPpdevLocked(bus));
}

void IoBusAttach(USHORT usPort, std::unique_ptr<IoDevice> pdev)
{
    EnsureConfigured();
    Bus &bus = TheBus();
    std::lock_guard<std::mutex> lock(bus.mtx);
    bus.devices[usPort] = std::move(pdev);
}

void IoBusForget()
{
    Bus &bus = TheBus();
    std::lock_guard<std::mutex> lock(bus.mtx);
    bus.devices.clear();
    bus.fConfigured = false;
    IoForgetRefusals();
}

uint64_t IoBusClock()
{
    Bus &bus = TheBus();
    std::lock_guard<std::mutex> lock(bus.mtx);
    return bus.ullClock;
}

IOBURST IoBusLastBurst()
{
    Bus &bus = TheBus();
    std::lock_guard<std::mutex> lock(bus.mtx);
    return bus.last;
}

bool IoBusBurstWaits()
{
    Bus &bus = TheBus();
    std::lock_guard<std::mutex> lock(bus.mtxWaiting);
    return bus.pdevWaiting != nullptr;
}

// The device lives while it is named here: the burst holds the bus's lock,
// without which no device is replaced.
bool IoBusEndBurst()
{
    Bus &bus = TheBus();
    std::lock_guard<std::mutex> lock(bus.mtxWaiting);
    if (!bus.pdevWaiting) return false;
    bus.pdevWaiting->EndBurst(bus.clockWaiting);
    return true;
}

}  // namespace plat

USHORT IoQueryDataSelector(void)
{
    plat::EnsureConfigured();
    return plat::IO_FLAT_DATA_SELECTOR;
}

__attribute__((noinline)) void IoRepInsb(USHORT usPort, USHORT usSel, ULONG ulOffset, ULONG ulCount)
{
    using namespace plat;
    if (!IoCallerPrivileged(__builtin_return_address(0), "IoRepInsb")) return;
    EnsureConfigured();
    if (usSel != IO_FLAT_DATA_SELECTOR) {
        fprintf(stderr, "port bus: IoRepInsb: unknown selector 0x%04X; nothing read from port 0x%04X.\n", usSel,
                usPort);
        return;
    }
    if ((uint64_t)ulOffset + ulCount > SEGMENT_BYTES) {
        fprintf(stderr,
                "port bus: IoRepInsb: %lu bytes from offset 0x%08lX run past the end of the segment; "
                "nothing read from port 0x%04X.\n",
                (unsigned long)ulCount, (unsigned long)ulOffset, usPort);
        return;
    }
    // The flat segment's base is 0: the offset is the address.
    BYTE *pb = reinterpret_cast<BYTE *>((uintptr_t)ulOffset);
    Bus &bus = TheBus();
    std::lock_guard<std::mutex> lock(bus.mtx);
    std::unique_ptr<IoDevice> &pdev = bus.devices[usPort];
    if (!pdev) pdev = bus.pfnUnlisted(usPort);
    if (ulCount > 0) {
        const IoClock clock = {bus.ullClock, bus.ulNsPerRead};
        const bool fCanEnd = pdev->CanEndBurst();
        if (fCanEnd) {
            std::lock_guard<std::mutex> lockWaiting(bus.mtxWaiting);
            bus.pdevWaiting = pdev.get();
            bus.clockWaiting = clock;
        }
        const size_t cArrived = std::min<size_t>(pdev->ReadBurst(clock, pb, ulCount), ulCount);
        if (fCanEnd) {
            std::lock_guard<std::mutex> lockWaiting(bus.mtxWaiting);
            bus.pdevWaiting = nullptr;
        }
        // Only what arrived is the burst: the buffer beyond it holds an
        // earlier burst's samples.
        if (IoRecording()) {
            IoSignalInfo info = pdev->SignalInfo();
            if (!info.ullRateHz) info.ullRateHz = 1000000000ull / bus.ulNsPerRead;
            IoRecordBurst(pb, cArrived, info);
        }
    }
    bus.ullClock += ulCount;
    bus.last = {bus.last.cBursts + 1, usPort, ulCount, IoInterruptsOff()};
}

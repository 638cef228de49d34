// SPDX-License-Identifier: GPL-3.0-or-later
// A device on the port bus: what answers when the program reads one I/O port.
// Simulated devices and the real port have the same shape, so the bus never
// knows which of them it drives.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/record/signal_info.h"
#include "platform/types.h"

namespace plat {

// The moment a burst begins on the bus's own time line: the port reads made
// so far over all ports, and how long one read takes. Simulated signals are
// functions of this clock, not of the wall clock, so a run is reproducible and
// each burst continues where the one before it ended.
struct IoClock {
    uint64_t ullReads;
    ULONG ulNsPerRead;
};

class IoDevice {
public:
    virtual ~IoDevice() = default;
    // Stores cb successive reads of the port at pb, the first one made at
    // clock, and returns how many of them arrived, from the first on: cb for
    // a device that always fills the burst, fewer where it failed or was
    // ended part-way, and the rest of pb keeps its old bytes. A whole burst
    // is one call: no device is driven a byte at a time.
    virtual size_t ReadBurst(IoClock clock, BYTE *pb, size_t cb) = 0;
    // What a recording of the port holds: eight logic bits D0 to D7 at the
    // bus clock's rate unless the device says otherwise.
    virtual IoSignalInfo SignalInfo() const { return IoSignalInfo{}; }
    // Whether a burst waits on something outside the process (an analyser's
    // trigger or its transfers), so that it can be ended before it is whole.
    virtual bool CanEndBurst() const { return false; }
    // From another thread, while ReadBurst(clock, ...) runs or is about to:
    // ends that burst as soon as the device allows. What arrived stays, the
    // rest of the burst keeps its old bytes; another burst is left alone.
    virtual void EndBurst(IoClock clock) { (void)clock; }
};

// Eight digital signals, one per bit: serial, SPI, PWM, square, quadrature.
std::unique_ptr<IoDevice> IoMakeDemoDevice();
// An 8-bit sine for the level trace.
std::unique_ptr<IoDevice> IoMakeWaveDevice();
// The same byte at every read; 0xFF is a floating bus.
std::unique_ptr<IoDevice> IoMakeConstDevice(BYTE b);
// The k-th read of the port returns abData[k mod its size]; abData is not
// empty. info is what a recording of the port says of it: a session file's
// rate and channels, the bus's rate and D0 to D7 for a plain data file.
std::unique_ptr<IoDevice> IoMakeFileDevice(std::vector<BYTE> abData, IoSignalInfo info = IoSignalInfo{});
// The real port, read with one repeated string input.
std::unique_ptr<IoDevice> IoMakeHardwareDevice(USHORT usPort);
// A register of a parallel port through /dev/parportN, one ioctl per read;
// a port that is no such register refuses every burst.
std::unique_ptr<IoDevice> IoMakePpdevDevice(USHORT usPort);
// A device that libsigrok drives: the driver name, then KEY=VALUE options
// (conn, samplerate, pattern, byte, trigger, pretrigger, timeout, channel,
// range). Null if it cannot be opened, with the reason in *pstrWhy.
std::unique_ptr<IoDevice> IoMakeSigrokDevice(const std::vector<std::string> &astrArgs, std::string *pstrWhy);

}  // namespace plat

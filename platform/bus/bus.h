// SPDX-License-Identifier: GPL-3.0-or-later
// The port bus as tests and tools drive it: what sits on which port, the bus
// clock, and a record of the last burst. The program itself only sees
// platform/io.h; the bus configures itself from PM_PORTS on first use.
#pragma once

#include <memory>
#include <string>

#include "platform/bench/bench.h"
#include "platform/io.h"
#include "platform/io/device.h"

namespace plat {

// The selector that IoQueryDataSelector returns.
constexpr USHORT IO_FLAT_DATA_SELECTOR = 0x001F;

// Replaces the whole port space with a bench; ports it does not name read
// 0xFF. The bus clock starts again at 0.
void IoBusUseBench(IoBench bench);
// Bench text (data files relative to pszBaseDir) or a bench file; on a fault
// the port space is unchanged and *pstrError says where and why.
bool IoBusUseBenchText(const std::string &strText, const char *pszName, const char *pszBaseDir, std::string *pstrError);
bool IoBusUseBenchFile(const char *pszPath, std::string *pstrError);
// Every port is the real one.
void IoBusUseHardware();
// The registers of the parallel ports, through the kernel's ppdev driver.
void IoBusUsePpdev();
// Puts one device on one port of the current port space.
void IoBusAttach(USHORT usPort, std::unique_ptr<IoDevice> pdev);
// Back to the start: the next IoQueryDataSelector or IoRepInsb reads PM_PORTS
// again, and refusals already told are told again.
void IoBusForget();

// Port reads made so far over all ports.
uint64_t IoBusClock();

IOBURST IoBusLastBurst();

// From any thread. Whether a burst that waits on a device (an analyser's
// trigger or its transfers) is being read now; and, asked to end it early,
// ends it: true when there was one. What arrived stays, the rest of the
// buffer keeps its old bytes. A burst the bus computes or reads from a port
// itself cannot be ended.
bool IoBusBurstWaits();
bool IoBusEndBurst();

}  // namespace plat

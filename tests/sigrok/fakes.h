// SPDX-License-Identifier: GPL-3.0-or-later
// libsigrok's demo driver bent into the devices it is not: every call of
// libsigrok's in this executable comes to tests/sigrok/fakes.cpp first, which
// passes it on unchanged unless a test has set one of these.
#pragma once

#include <stdint.h>

#include <atomic>

namespace srfake {

// A sample limit becomes a time limit of this many ms, so that an
// acquisition ends early as an unplugged analyser's does.
extern uint64_t g_ullCutMs;
// The device has no triggers.
extern bool g_fNoTriggers;
// The device has no capture ratio.
extern bool g_fNoCaptureRatio;
// The device lists its rates one by one: 20 kHz, 1 MHz and 24 MHz.
extern bool g_fRatesListed;
// The volts per division the device reports for every channel group, as
// num/den; 0/0: none.
extern uint64_t g_ullVdivNum, g_ullVdivDen;

// Acquisitions whose session loop runs now.
extern std::atomic<int> g_cRunning;
// Packets of samples (logic or analog) that sessions have handed on to
// their callbacks, counted once each callback has returned.
extern std::atomic<int> g_cSamplePackets;

}  // namespace srfake

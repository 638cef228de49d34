// SPDX-License-Identifier: GPL-3.0-or-later
// A device reads the clock of the bus, which is listed after it.
extern unsigned long g_ulBusClock;

unsigned long DeviceNow() { return g_ulBusClock; }

// SPDX-License-Identifier: GPL-3.0-or-later
// The part of the sigrok device that speaks to libsigrok. It is kept behind
// plain C types because glib's TRUE and FALSE clash with the platform's, so
// no file includes both.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct SrgDevice;

struct SrgOptions {
    const char *pszDriver;      // a libsigrok driver name
    const char *pszConn;        // which device, or null for the first found
    const char *pszSamplerate;  // libsigrok's size syntax, or null for the device's own
    const char *pszPattern;     // or null
    unsigned uByte;             // which byte of a sample unit is read
};

// Opens a device; null on a fault, with the reason (libsigrok's own among
// it) in achWhy. Each driver is initialised once per process; whatever is
// still open at exit is closed then.
SrgDevice *SrgOpen(const SrgOptions *popt, char *achWhy, size_t cbWhy);
void SrgClose(SrgDevice *pdev);

// The rate the device samples at, in Hz; 0 if it does not say.
uint64_t SrgSampleRate(const SrgDevice *pdev);
// The name of bit i (0 to 7) of the byte read, or null where the device has
// no such channel.
const char *SrgBitName(const SrgDevice *pdev, unsigned i);

// One acquisition of cb samples, the chosen byte of each stored at pb in
// order; returns how many were stored. Fewer than cb: achWhy says why.
size_t SrgAcquire(SrgDevice *pdev, unsigned char *pb, size_t cb, char *achWhy, size_t cbWhy);

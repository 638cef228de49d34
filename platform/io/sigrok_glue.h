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
    unsigned uByte;             // which byte of a logic sample unit is read
    const char *pszTrigger;     // sigrok-cli's trigger syntax (D0=r,D1=0), or null
    int iPretrigger;            // percent of a triggered burst before the trigger; -1: the device's
    unsigned ulTimeoutMs;       // how long a trigger may take to fire
    const char *pszChannel;     // one analog channel instead of a logic byte, or null
    bool fRange;                // the analog values that read as 0 and 255; else the device's range
    double dLow, dHigh;
};

// Opens a device; null on a fault, with the reason (libsigrok's own among
// it) in achWhy. Each driver is initialised once per process; whatever is
// still open at exit is closed then.
SrgDevice *SrgOpen(const SrgOptions *popt, char *achWhy, size_t cbWhy);
void SrgClose(SrgDevice *pdev);

// The rate the device samples at, in Hz; 0 if it does not say.
uint64_t SrgSampleRate(const SrgDevice *pdev);
// The name of bit i (0 to 7) of the byte read, or null where the device has
// no such channel or reads an analog channel.
const char *SrgBitName(const SrgDevice *pdev, unsigned i);
// The analog channel read, with the values that read as 0 and 255; null for
// a logic byte.
const char *SrgAnalogChannel(const SrgDevice *pdev, double *pdLow, double *pdHigh);

// One acquisition of cb samples, each stored at pb in order as a byte; returns
// how many were stored. Fewer than cb: achWhy says why. ullBurst names the
// burst for SrgEndAcquisition.
size_t SrgAcquire(SrgDevice *pdev, uint64_t ullBurst, unsigned char *pb, size_t cb, char *achWhy, size_t cbWhy);
// From any thread, while SrgAcquire of burst ullBurst runs or is about to:
// ends it as soon as the device allows, keeping what arrived. Another
// burst's acquisition is left alone.
void SrgEndAcquisition(SrgDevice *pdev, uint64_t ullBurst);

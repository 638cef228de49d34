// SPDX-License-Identifier: GPL-3.0-or-later
// The demo and wave devices fill a burst from tables over their periods; here
// each read is worked out on its own, by the signals' formulas, and the two
// must agree byte for byte at every read time, start and length. The demo's
// serial line counts its time from the burst's first read, the rest from the
// bus clock's.
#include <math.h>

#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "io_test.h"
#include "platform/io/device.h"

namespace {

BYTE SerialAt(uint64_t tNs)
{
    static const char szText[] = "Hello from the port bus!\r\n";
    const uint64_t cChars = sizeof szText - 1;
    const uint64_t b = tNs / 4000 % (24 + cChars * 12);
    if (b < 24) return 0x01;
    const uint64_t uChar = (b - 24) / 12, uPos = (b - 24) % 12;
    if (uPos >= 9) return 0x01;
    if (uPos == 0) return 0;
    return (BYTE)szText[uChar] >> (uPos - 1) & 1;
}

BYTE SpiAt(uint64_t tNs)
{
    const uint64_t u = tNs / 2000;
    const uint64_t uSlot = u % 57;
    if (uSlot >= 33) return 0x08;
    if (uSlot == 32) return 0;
    const unsigned uWord = 0x3C << 8 | (unsigned)(u / 57 & 0xFF);
    return (uWord >> (15 - uSlot / 2) & 1 ? 0x04 : 0) | (uSlot & 1 ? 0x02 : 0);
}

BYTE PwmAt(uint64_t tNs)
{
    const uint64_t u = tNs / 2000;
    const uint64_t uSweep = u / 32 / 8 % 60;
    const uint64_t uDuty = uSweep < 30 ? uSweep + 1 : 60 - uSweep;
    return u % 32 < uDuty ? 0x10 : 0;
}

BYTE SquareAt(uint64_t tNs) { return tNs / 500000 & 1 ? 0x20 : 0; }

BYTE QuadAt(uint64_t tNs)
{
    const uint64_t uPhase = tNs / 5000 % 800;
    const uint64_t uPos = uPhase < 400 ? uPhase : 800 - uPhase;
    static const BYTE abGray[4] = {0, 0x40, 0xC0, 0x80};
    return abGray[uPos & 3];
}

BYTE DemoAt(uint64_t tNs, uint64_t tBurstNs)
{
    return SerialAt(tBurstNs) | SpiAt(tNs) | PwmAt(tNs) | SquareAt(tNs) | QuadAt(tNs);
}

BYTE WaveAt(uint64_t tNs, uint64_t)
{
    const uint64_t i = tNs / 250 % 1000;
    return (BYTE)lround(128.0 + 120.0 * sin(2.0 * std::numbers::pi * (double)i / 1000));
}

// The level at the bus clock's time and at the time since the burst began.
typedef BYTE (*PFNAT)(uint64_t tNs, uint64_t tBurstNs);

std::vector<BYTE> ReadByRead(PFNAT pfnAt, uint64_t ullClock, ULONG ulNs, size_t cb)
{
    std::vector<BYTE> ab(cb);
    for (size_t k = 0; k < cb; ++k)
        ab[k] = pfnAt((ullClock + k) * ulNs, k * ulNs);
    return ab;
}

TEST(TabulatedDevices, AgreeWithTheSignalsReadByRead)
{
    const struct {
        const char *pszName;
        std::unique_ptr<plat::IoDevice> (*pfnMake)();
        PFNAT pfnAt;
    } devices[] = {{"demo", plat::IoMakeDemoDevice, DemoAt}, {"wave", plat::IoMakeWaveDevice, WaveAt}};
    // Read times whose periods are short, long, longer than a table keeps
    // (7, 1) and shorter than one read (2500000); starts at 0, inside and
    // far along; lengths around a block and across the longest periods.
    const ULONG aulNs[] = {1000, 250, 333, 4000, 7, 1, 2500000};
    const uint64_t aullClock[] = {0, 98765, 123456789012ull};
    const size_t acb[] = {1, 4095, 4096, 4097, 70001};
    for (const auto &d : devices) {
        std::unique_ptr<plat::IoDevice> pdev = d.pfnMake();
        for (ULONG ulNs : aulNs) {
            for (uint64_t ullClock : aullClock) {
                for (size_t cb : acb) {
                    SCOPED_TRACE(std::string(d.pszName) + " at " + std::to_string(ulNs) + " ns from read " +
                                 std::to_string(ullClock) + ", " + std::to_string(cb) + " reads");
                    ASSERT_EQ(DeviceBurst(*pdev, ullClock, ulNs, cb), ReadByRead(d.pfnAt, ullClock, ulNs, cb));
                }
            }
        }
    }
}

}  // namespace

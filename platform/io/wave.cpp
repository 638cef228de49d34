// SPDX-License-Identifier: GPL-3.0-or-later
// The waveform device: a sine of 250 us period swinging between 8 and 248,
// two periods on screen at zoom 1 and a gentle curve at zoom 20 with 1000 ns
// per read. It is tabulated in quarter-microsecond steps so that it stays
// smooth at shorter read times too.
#include <math.h>

#include <numbers>

#include "platform/io/device.h"
#include "platform/io/period.h"

namespace plat {
namespace {

constexpr uint64_t STEP_NS = 250;
constexpr size_t PERIOD_STEPS = 1000;

class WaveDevice final : public IoDevice {
public:
    WaveDevice()
    {
        for (size_t i = 0; i < PERIOD_STEPS; ++i)
            m_abLevel[i] = (BYTE)lround(128.0 + 120.0 * sin(2.0 * std::numbers::pi * (double)i / PERIOD_STEPS));
    }

    size_t ReadBurst(IoClock clock, BYTE *pb, size_t cb) override
    {
        auto level = [this](uint64_t u) { return m_abLevel[u % PERIOD_STEPS]; };
        if (clock.ulNsPerRead != m_ulNsPerRead) {
            m_ulNsPerRead = clock.ulNsPerRead;
            m_tab = IoMakePeriodTable<STEP_NS>(PERIOD_STEPS, m_ulNsPerRead, level);
        }
        const IoPeriodTable *ptab = &m_tab;
        IoFillFromTables(clock, pb, cb, &ptab, m_tab.cReads != 0 ? 1 : 0);
        IoOrUntabulated<STEP_NS>(m_tab, clock, pb, cb, level);
        return cb;
    }

    // Recorded as the level it is, one analog channel of the byte's value.
    IoSignalInfo SignalInfo() const override
    {
        IoSignalInfo info;
        info.fLogic = false;
        info.fAnalog = true;
        return info;
    }

private:
    BYTE m_abLevel[PERIOD_STEPS];
    ULONG m_ulNsPerRead = 0;  // none has 0 ns, so the first burst makes the table
    IoPeriodTable m_tab;
};

}  // namespace

std::unique_ptr<IoDevice> IoMakeWaveDevice() { return std::make_unique<WaveDevice>(); }

}  // namespace plat

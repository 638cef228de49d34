// The waveform device: a sine of 250 us period swinging between 8 and 248,
// two periods on screen at zoom 1 and a gentle curve at zoom 20 with 1000 ns
// per read. It is tabulated in quarter-microsecond steps so that it stays
// smooth at shorter read times too.
#include <math.h>
#include <string.h>

#include <numbers>

#include "platform/io/device.h"
#include "platform/io/runs.h"

namespace plat {
namespace {

constexpr uint64_t kStepNs = 250;
constexpr size_t kPeriodSteps = 1000;

class WaveDevice final : public IoDevice {
public:
    WaveDevice()
    {
        for (size_t i = 0; i < kPeriodSteps; ++i)
            m_abLevel[i] = (BYTE)lround(128.0 + 120.0 * sin(2.0 * std::numbers::pi * (double)i / kPeriodSteps));
    }

    void ReadBurst(IoClock clock, BYTE *pb, size_t cb) override
    {
        memset(pb, 0, cb);
        IoOrRuns<kStepNs>(clock, pb, cb, [this](uint64_t u) { return m_abLevel[u % kPeriodSteps]; });
    }

private:
    BYTE m_abLevel[kPeriodSteps];
};

}  // namespace

std::unique_ptr<IoDevice> IoMakeWaveDevice()
{
    return std::make_unique<WaveDevice>();
}

}  // namespace plat

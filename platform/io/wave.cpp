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

constexpr uint64_t STEP_NS = 250;
constexpr size_t PERIOD_STEPS = 1000;

class WaveDevice final : public IoDevice {
public:
    WaveDevice()
    {
        for (size_t i = 0; i < PERIOD_STEPS; ++i)
            m_abLevel[i] = (BYTE)lround(128.0 + 120.0 * sin(2.0 * std::numbers::pi * (double)i / PERIOD_STEPS));
    }

    void ReadBurst(IoClock clock, BYTE *pb, size_t cb) override
    {
        memset(pb, 0, cb);
        IoOrRuns<STEP_NS>(clock, pb, cb, [this](uint64_t u) { return m_abLevel[u % PERIOD_STEPS]; });
    }

private:
    BYTE m_abLevel[PERIOD_STEPS];
};

}  // namespace

std::unique_ptr<IoDevice> IoMakeWaveDevice()
{
    return std::make_unique<WaveDevice>();
}

}  // namespace plat

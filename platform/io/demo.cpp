// The demo device: eight lively digital signals, one per bit, timed so that at
// 1000 ns per read each shows its shape between 24 reads (zoom 20) and 480
// reads (zoom 1) on screen, and changes visibly over a 64 kB buffer.
//
//   bit 0  serial line, 250 kBd 8N1: a text, byte after byte
//   bit 1  SPI clock, 250 kHz, idle low
//   bit 2  SPI data, set while the clock is low, MSB first
//   bit 3  SPI chip select, low for each 16-bit word
//   bit 4  PWM, 64 us period, duty sweeping up and down over 31 ms
//   bit 5  square wave, 1 ms period
//   bit 6  quadrature encoder A   a step every 5 us, the direction turning
//   bit 7  quadrature encoder B   every 2 ms
#include <string.h>

#include "platform/io/device.h"
#include "platform/io/runs.h"

namespace plat {
namespace {

constexpr BYTE kSerial = 0x01, kSpiClock = 0x02, kSpiData = 0x04, kSpiSelect = 0x08;
constexpr BYTE kPwm = 0x10, kSquare = 0x20, kQuadA = 0x40, kQuadB = 0x80;

// Serial: each byte takes a start bit, eight data bits LSB first, a stop bit
// and two idle bits; a longer idle separates the repetitions of the text.
constexpr uint64_t kSerialBitNs = 4000;
constexpr char kSerialText[] = "Hello from the port bus!\r\n";
constexpr uint64_t kSerialChars = sizeof kSerialText - 1;
constexpr uint64_t kSerialFrameBits = 12;
constexpr uint64_t kSerialPeriodBits = kSerialChars * kSerialFrameBits + 24;

BYTE SerialLevel(uint64_t u)
{
    const uint64_t b = u % kSerialPeriodBits;
    const uint64_t uChar = b / kSerialFrameBits, uPos = b % kSerialFrameBits;
    if (uChar >= kSerialChars || uPos >= 9)
        return kSerial;
    if (uPos == 0)
        return 0;
    return ((BYTE)kSerialText[uChar] >> (uPos - 1)) & 1 ? kSerial : 0;
}

// SPI mode 0 in half-clock slots: 32 slots carry a word (data set in the low
// half, taken on the rising edge), one holds select low after the last edge,
// then select stays high. The word is a register number and a counter.
constexpr uint64_t kSpiSlotNs = 2000;
constexpr uint64_t kSpiPeriodSlots = 33 + 24;
constexpr unsigned kSpiRegister = 0x3C;

BYTE SpiLevel(uint64_t u)
{
    const uint64_t uSlot = u % kSpiPeriodSlots;
    if (uSlot >= 33)
        return kSpiSelect;
    if (uSlot == 32)
        return 0;
    const unsigned uWord = kSpiRegister << 8 | (unsigned)(u / kSpiPeriodSlots & 0xFF);
    const bool fData = uWord >> (15 - uSlot / 2) & 1;
    return (fData ? kSpiData : 0) | (uSlot & 1 ? kSpiClock : 0);
}

// PWM in 2 us steps: a 32-step period, high for 1 to 30 steps; the duty
// moves one step every 8 periods, up and then down again.
constexpr uint64_t kPwmStepNs = 2000;
constexpr uint64_t kPwmPeriodSteps = 32;

BYTE PwmLevel(uint64_t u)
{
    const uint64_t uSweep = u / kPwmPeriodSteps / 8 % 60;
    const uint64_t uDuty = uSweep < 30 ? uSweep + 1 : 60 - uSweep;
    return u % kPwmPeriodSteps < uDuty ? kPwm : 0;
}

constexpr uint64_t kSquareHalfNs = 500000;

BYTE SquareLevel(uint64_t u)
{
    return u & 1 ? kSquare : 0;
}

// Quadrature: the position climbs 400 steps and falls 400 steps; A and B are
// its Gray code, so exactly one of them changes at every step.
constexpr uint64_t kQuadStepNs = 5000;
constexpr uint64_t kQuadSweepSteps = 400;

BYTE QuadLevel(uint64_t u)
{
    const uint64_t uPhase = u % (2 * kQuadSweepSteps);
    const uint64_t uPos = uPhase < kQuadSweepSteps ? uPhase : 2 * kQuadSweepSteps - uPhase;
    static const BYTE abGray[4] = {0, kQuadA, kQuadA | kQuadB, kQuadB};
    return abGray[uPos & 3];
}

class DemoDevice final : public IoDevice {
public:
    void ReadBurst(IoClock clock, BYTE *pb, size_t cb) override
    {
        memset(pb, 0, cb);
        IoOrRuns<kSerialBitNs>(clock, pb, cb, SerialLevel);
        IoOrRuns<kSpiSlotNs>(clock, pb, cb, SpiLevel);
        IoOrRuns<kPwmStepNs>(clock, pb, cb, PwmLevel);
        IoOrRuns<kSquareHalfNs>(clock, pb, cb, SquareLevel);
        IoOrRuns<kQuadStepNs>(clock, pb, cb, QuadLevel);
    }
};

}  // namespace

std::unique_ptr<IoDevice> IoMakeDemoDevice()
{
    return std::make_unique<DemoDevice>();
}

}  // namespace plat

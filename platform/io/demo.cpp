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

constexpr BYTE SERIAL = 0x01, SPI_CLOCK = 0x02, SPI_DATA = 0x04, SPI_SELECT = 0x08;
constexpr BYTE PWM = 0x10, SQUARE = 0x20, QUAD_A = 0x40, QUAD_B = 0x80;

// Serial: each byte takes a start bit, eight data bits LSB first, a stop bit
// and two idle bits; a longer idle separates the repetitions of the text.
constexpr uint64_t SERIAL_BIT_NS = 4000;
constexpr char SERIAL_TEXT[] = "Hello from the port bus!\r\n";
constexpr uint64_t SERIAL_CHARS = sizeof SERIAL_TEXT - 1;
constexpr uint64_t SERIAL_FRAME_BITS = 12;
constexpr uint64_t SERIAL_PERIOD_BITS = SERIAL_CHARS * SERIAL_FRAME_BITS + 24;

BYTE SerialLevel(uint64_t u)
{
    const uint64_t b = u % SERIAL_PERIOD_BITS;
    const uint64_t uChar = b / SERIAL_FRAME_BITS, uPos = b % SERIAL_FRAME_BITS;
    if (uChar >= SERIAL_CHARS || uPos >= 9)
        return SERIAL;
    if (uPos == 0)
        return 0;
    return ((BYTE)SERIAL_TEXT[uChar] >> (uPos - 1)) & 1 ? SERIAL : 0;
}

// SPI mode 0 in half-clock slots: 32 slots carry a word (data set in the low
// half, taken on the rising edge), one holds select low after the last edge,
// then select stays high. The word is a register number and a counter.
constexpr uint64_t SPI_SLOT_NS = 2000;
constexpr uint64_t SPI_PERIOD_SLOTS = 33 + 24;
constexpr unsigned SPI_REGISTER = 0x3C;

BYTE SpiLevel(uint64_t u)
{
    const uint64_t uSlot = u % SPI_PERIOD_SLOTS;
    if (uSlot >= 33)
        return SPI_SELECT;
    if (uSlot == 32)
        return 0;
    const unsigned uWord = SPI_REGISTER << 8 | (unsigned)(u / SPI_PERIOD_SLOTS & 0xFF);
    const bool fData = uWord >> (15 - uSlot / 2) & 1;
    return (fData ? SPI_DATA : 0) | (uSlot & 1 ? SPI_CLOCK : 0);
}

// PWM in 2 us steps: a 32-step period, high for 1 to 30 steps; the duty
// moves one step every 8 periods, up and then down again.
constexpr uint64_t PWM_STEP_NS = 2000;
constexpr uint64_t PWM_PERIOD_STEPS = 32;

BYTE PwmLevel(uint64_t u)
{
    const uint64_t uSweep = u / PWM_PERIOD_STEPS / 8 % 60;
    const uint64_t uDuty = uSweep < 30 ? uSweep + 1 : 60 - uSweep;
    return u % PWM_PERIOD_STEPS < uDuty ? PWM : 0;
}

constexpr uint64_t SQUARE_HALF_NS = 500000;

BYTE SquareLevel(uint64_t u)
{
    return u & 1 ? SQUARE : 0;
}

// Quadrature: the position climbs 400 steps and falls 400 steps; A and B are
// its Gray code, so exactly one of them changes at every step.
constexpr uint64_t QUAD_STEP_NS = 5000;
constexpr uint64_t QUAD_SWEEP_STEPS = 400;

BYTE QuadLevel(uint64_t u)
{
    const uint64_t uPhase = u % (2 * QUAD_SWEEP_STEPS);
    const uint64_t uPos = uPhase < QUAD_SWEEP_STEPS ? uPhase : 2 * QUAD_SWEEP_STEPS - uPhase;
    static const BYTE abGray[4] = {0, QUAD_A, QUAD_A | QUAD_B, QUAD_B};
    return abGray[uPos & 3];
}

class DemoDevice final : public IoDevice {
public:
    void ReadBurst(IoClock clock, BYTE *pb, size_t cb) override
    {
        memset(pb, 0, cb);
        IoOrRuns<SERIAL_BIT_NS>(clock, pb, cb, SerialLevel);
        IoOrRuns<SPI_SLOT_NS>(clock, pb, cb, SpiLevel);
        IoOrRuns<PWM_STEP_NS>(clock, pb, cb, PwmLevel);
        IoOrRuns<SQUARE_HALF_NS>(clock, pb, cb, SquareLevel);
        IoOrRuns<QUAD_STEP_NS>(clock, pb, cb, QuadLevel);
    }
};

}  // namespace

std::unique_ptr<IoDevice> IoMakeDemoDevice()
{
    return std::make_unique<DemoDevice>();
}

}  // namespace plat

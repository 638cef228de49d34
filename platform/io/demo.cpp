// SPDX-License-Identifier: GPL-3.0-or-later
// The demo device: eight lively digital signals, one per bit, timed so that at
// 1000 ns per read each shows its shape between 24 reads (zoom 20) and 480
// reads (zoom 1) on screen, and changes visibly over a 64 kB buffer.
//
//   bit 0  serial line, 250 kBd 8N1: a text, byte after byte, from the start
//          of every burst on, as a device would answer each request
//   bit 1  SPI clock, 250 kHz, idle low
//   bit 2  SPI data, set while the clock is low, MSB first
//   bit 3  SPI chip select, low for each 16-bit word
//   bit 4  PWM, 64 us period, duty sweeping up and down over 31 ms
//   bit 5  square wave, 1 ms period
//   bit 6  quadrature encoder A   a step every 5 us, the direction turning
//   bit 7  quadrature encoder B   every 2 ms
#include "platform/io/device.h"
#include "platform/io/period.h"

namespace plat {
namespace {

constexpr BYTE SERIAL = 0x01, SPI_CLOCK = 0x02, SPI_DATA = 0x04, SPI_SELECT = 0x08;
constexpr BYTE PWM = 0x10, SQUARE = 0x20, QUAD_A = 0x40, QUAD_B = 0x80;

// Serial: each byte takes a start bit, eight data bits LSB first, a stop bit
// and two idle bits; a longer idle comes before each repetition of the text.
// Its time counts from the burst's first read, so that a burst starts idle
// and its first frame is a whole one, not the rest of one cut off.
constexpr uint64_t SERIAL_BIT_NS = 4000;
constexpr char SERIAL_TEXT[] = "Hello from the port bus!\r\n";
constexpr uint64_t SERIAL_CHARS = sizeof SERIAL_TEXT - 1;
constexpr uint64_t SERIAL_FRAME_BITS = 12;
constexpr uint64_t SERIAL_IDLE_BITS = 24;
constexpr uint64_t SERIAL_PERIOD_BITS = SERIAL_IDLE_BITS + SERIAL_CHARS * SERIAL_FRAME_BITS;

BYTE SerialLevel(uint64_t u)
{
    const uint64_t b = u % SERIAL_PERIOD_BITS;
    if (b < SERIAL_IDLE_BITS) return SERIAL;
    const uint64_t uChar = (b - SERIAL_IDLE_BITS) / SERIAL_FRAME_BITS,
                   uPos = (b - SERIAL_IDLE_BITS) % SERIAL_FRAME_BITS;
    if (uPos >= 9) return SERIAL;
    if (uPos == 0) return 0;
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
    if (uSlot >= 33) return SPI_SELECT;
    if (uSlot == 32) return 0;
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

BYTE SquareLevel(uint64_t u) { return u & 1 ? SQUARE : 0; }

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

// The periods in quanta: the SPI word's counter runs through 256 values, the
// PWM's duty through a sweep of 60 steps of 8 periods.
constexpr uint64_t SPI_PERIOD = SPI_PERIOD_SLOTS * 256;
constexpr uint64_t PWM_PERIOD = PWM_PERIOD_STEPS * 8 * 60;
constexpr uint64_t QUAD_PERIOD = 2 * QUAD_SWEEP_STEPS;

class DemoDevice final : public IoDevice {
public:
    size_t ReadBurst(IoClock clock, BYTE *pb, size_t cb) override
    {
        if (clock.ulNsPerRead != m_ulNsPerRead) Tabulate(clock.ulNsPerRead);
        IoFillFromTables(clock, pb, cb, m_aptab.data(), m_aptab.size());
        IoOrUntabulated<SERIAL_BIT_NS>(m_atab[0], clock, pb, cb, SerialLevel);
        IoOrUntabulated<SPI_SLOT_NS>(m_atab[1], clock, pb, cb, SpiLevel);
        IoOrUntabulated<PWM_STEP_NS>(m_atab[2], clock, pb, cb, PwmLevel);
        IoOrUntabulated<SQUARE_HALF_NS>(m_atab[3], clock, pb, cb, SquareLevel);
        IoOrUntabulated<QUAD_STEP_NS>(m_atab[4], clock, pb, cb, QuadLevel);
        return cb;
    }

private:
    void Tabulate(ULONG ulNsPerRead)
    {
        m_ulNsPerRead = ulNsPerRead;
        m_atab[0] = IoMakePeriodTable<SERIAL_BIT_NS>(SERIAL_PERIOD_BITS, ulNsPerRead, SerialLevel, true);
        m_atab[1] = IoMakePeriodTable<SPI_SLOT_NS>(SPI_PERIOD, ulNsPerRead, SpiLevel);
        m_atab[2] = IoMakePeriodTable<PWM_STEP_NS>(PWM_PERIOD, ulNsPerRead, PwmLevel);
        m_atab[3] = IoMakePeriodTable<SQUARE_HALF_NS>(2, ulNsPerRead, SquareLevel);
        m_atab[4] = IoMakePeriodTable<QUAD_STEP_NS>(QUAD_PERIOD, ulNsPerRead, QuadLevel);
        std::vector<const IoPeriodTable *> aptab;
        for (const IoPeriodTable &tab : m_atab)
            aptab.push_back(&tab);
        m_atabMerged = IoMergeTables(aptab, IO_LONGEST_PERIOD);
        m_aptab.clear();
        for (const IoPeriodTable &tab : m_atabMerged)
            m_aptab.push_back(&tab);
        // Only their periods are looked at from now on.
        for (IoPeriodTable &tab : m_atab)
            std::vector<BYTE>().swap(tab.ab);
    }

    ULONG m_ulNsPerRead = 0;  // none has 0 ns, so the first burst makes the tables
    IoPeriodTable m_atab[5];
    std::vector<IoPeriodTable> m_atabMerged;  // the tables of m_atab, merged where their periods allow
    std::vector<const IoPeriodTable *> m_aptab;
};

}  // namespace

std::unique_ptr<IoDevice> IoMakeDemoDevice() { return std::make_unique<DemoDevice>(); }

}  // namespace plat

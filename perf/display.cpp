// SPDX-License-Identifier: GPL-3.0-or-later
// The two pane passes, as a painter draws them (presentation space and all),
// with the worst data (every bit changing at every sample) and with the demo
// device's signals, at zoom 1 and 20, and the platform's own clear of the
// whole desktop. Each is timed against memset of the framebuffer's size
// (640 x 480 x 4 bytes) run between its rounds: into a cold destination
// ("x_memset", the next of buffers that together exceed the caches) and into
// one that stays in the cache ("x_memset_warm").
#include <benchmark/benchmark.h>

#include <emmintrin.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "common/state.h"
#include "display/display.h"
#include "platform/io/device.h"
#include "tests/support/pmtest.h"

namespace {

constexpr LONG CB_SAMPLES = 64 * 1024;
constexpr size_t CB_FRAME = 640 * 480 * 4;

using CLOCK = std::chrono::steady_clock;

// The references: memset of one buffer just flushed from every cache, and
// of another that the previous round left in the cache.
class MEMSET {
public:
    MEMSET() : m_pbCold((BYTE *)malloc(CB_FRAME)), m_pbWarm((BYTE *)malloc(CB_FRAME))
    {
        memset(m_pbCold, 1, CB_FRAME);
        memset(m_pbWarm, 1, CB_FRAME);
    }
    CLOCK::duration Cold()
    {
        for (size_t i = 0; i < CB_FRAME; i += 64)
            _mm_clflush(m_pbCold + i);
        _mm_mfence();
        return Time(m_pbCold);
    }
    CLOCK::duration Warm() { return Time(m_pbWarm); }

private:
    CLOCK::duration Time(BYTE *pb)
    {
        auto t0 = CLOCK::now();
        memset(pb, (int)++m_i, CB_FRAME);
        benchmark::DoNotOptimize(pb);
        benchmark::ClobberMemory();
        return CLOCK::now() - t0;
    }
    BYTE *m_pbCold, *m_pbWarm;
    BYTE m_i = 0;
};

MEMSET &Memset()
{
    static MEMSET *pm = new MEMSET();
    return *pm;
}

double Median(std::vector<CLOCK::duration> &a)
{
    std::nth_element(a.begin(), a.begin() + (long)a.size() / 2, a.end());
    return std::chrono::duration<double>(a[a.size() / 2]).count();
}

// Runs f once a round, with both references beside it, and compares the
// medians; the time reported is f's.
template <typename F>
void Measure(benchmark::State &state, F f)
{
    MEMSET &m = Memset();
    std::vector<CLOCK::duration> aWork, aCold, aWarm;
    for (auto _ : state) {
        aCold.push_back(m.Cold());
        auto t0 = CLOCK::now();
        f();
        aWork.push_back(CLOCK::now() - t0);
        state.SetIterationTime(std::chrono::duration<double>(aWork.back()).count());
        aWarm.push_back(m.Warm());
    }
    double sWork = Median(aWork);
    state.counters["x_memset"] = sWork / Median(aCold);
    state.counters["x_memset_warm"] = sWork / Median(aWarm);
}

enum DATA { WORST, DEMO };

PBYTE Samples(DATA data)
{
    static PBYTE apb[2];
    if (!apb[data]) {
        apb[data] = (PBYTE)malloc(CB_SAMPLES);
        if (data == WORST)
            for (LONG i = 0; i < CB_SAMPLES; i++)
                apb[data][i] = (i & 1) ? 0xFF : 0x00;
        else
            plat::IoMakeDemoDevice()->ReadBurst(plat::IoClock{0, 1000}, apb[data], CB_SAMPLES);
    }
    return apb[data];
}

void BM_ClearDesktop(benchmark::State &state)
{
    pmtest::Init();
    HWND hwndScreen = pmtest::MakeWindow(HWND_DESKTOP, 0, 0, 640, 480);
    Measure(state, [&] {
        RECTL rcl = {0, 0, 640, 480};
        HPS hps = WinGetPS(hwndScreen);
        WinFillRect(hps, &rcl, SYSCLR_WINDOW);
        WinReleasePS(hps);
    });
    WinDestroyWindow(hwndScreen);
}

// One pass into a pane placed as the program places it, under its parent.
void Pass(benchmark::State &state, HWND *phwnd, LONG y, LONG cy, void (*pfnDraw)(HPS))
{
    pmtest::Init();
    HWND hwndParent = pmtest::MakeWindow(HWND_DESKTOP, 0, 0, 640, 430);
    ResetAppState();
    *phwnd = pmtest::MakeWindow(hwndParent, 140, y, 490, cy);
    appstate.pbBuffer = Samples((DATA)state.range(0));
    appstate.cbBuffer = CB_SAMPLES;
    appstate.lZoom = (LONG)state.range(1);
    appstate.lViewStart = 1000;
    appstate.lGridDx = 10;
    appstate.lGridDy = 16;
    Measure(state, [&] {
        HPS hps = WinGetPS(*phwnd);
        pfnDraw(hps);
        WinReleasePS(hps);
    });
    WinDestroyWindow(hwndParent);
    *phwnd = NULLHANDLE;
}

void BM_DigitalPass(benchmark::State &state) { Pass(state, &appstate.hwndDigital, 205, 175, DrawDigitalPane); }

void BM_AnalogPass(benchmark::State &state) { Pass(state, &appstate.hwndAnalog, 20, 150, DrawAnalogPane); }

BENCHMARK(BM_ClearDesktop)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DigitalPass)
    ->ArgNames({"data", "zoom"})  // data 0: every bit changes at every sample; 1: the demo device
    ->Args({WORST, 1})
    ->Args({WORST, 20})
    ->Args({DEMO, 1})
    ->Args({DEMO, 20})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnalogPass)
    ->ArgNames({"data", "zoom"})
    ->Args({WORST, 1})
    ->Args({WORST, 20})
    ->Args({DEMO, 1})
    ->Args({DEMO, 20})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

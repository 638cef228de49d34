// SPDX-License-Identifier: GPL-3.0-or-later
// The two pane passes, as a painter draws them (presentation space and all),
// with the worst data (every bit changing at every sample) and with the demo
// device's signals, at zoom 1 and 20, and the platform's own clear of the
// whole desktop. A pass draws into the framebuffer, which stays in the cache
// from one pass to the next, so each is timed, right after an untimed one,
// against memset of the framebuffer's size (640 x 480 x 4 bytes) into a
// buffer it has just written ("x_memset"); beside it the same memset into a
// buffer flushed from every cache first ("x_memset_cold").
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "common/state.h"
#include "display/display.h"
#include "perf/reference.h"
#include "platform/io/device.h"
#include "tests/support/pmtest.h"

namespace {

constexpr LONG CB_SAMPLES = 64 * 1024;
constexpr size_t CB_FRAME = 640 * 480 * 4;

// Runs f twice a round, the second time timed, so that it draws into the
// frame it has just drawn, as the warm memset writes a block it has just
// written; both references run beside it. The medians are compared; the
// time reported is f's.
template <typename F>
void Measure(benchmark::State &state, F f)
{
    static BYTE *pbWarm = (BYTE *)malloc(CB_FRAME), *pbCold = (BYTE *)malloc(CB_FRAME);
    perfref::SAMPLES work, cold, warm;
    for (auto _ : state) {
        cold.Add(perfref::MemsetCold(pbCold, CB_FRAME));
        f();
        auto t0 = perfref::CLOCK::now();
        f();
        double s = perfref::Seconds(perfref::CLOCK::now() - t0);
        work.Add(s);
        state.SetIterationTime(s);
        warm.Add(perfref::MemsetWarm(pbWarm, CB_FRAME));
    }
    state.counters["x_memset"] = work.Median() / warm.Median();
    state.counters["x_memset_cold"] = work.Median() / cold.Median();
    state.counters["us"] = work.Median() * 1e6;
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

BENCHMARK(BM_ClearDesktop)->UseManualTime()->Unit(benchmark::kMicrosecond)->Apply(perfref::Runs);
BENCHMARK(BM_DigitalPass)
    ->ArgNames({"data", "zoom"})  // data 0: every bit changes at every sample; 1: the demo device
    ->Args({WORST, 1})
    ->Args({WORST, 20})
    ->Args({DEMO, 1})
    ->Args({DEMO, 20})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Apply(perfref::Runs);
BENCHMARK(BM_AnalogPass)
    ->ArgNames({"data", "zoom"})
    ->Args({WORST, 1})
    ->Args({WORST, 20})
    ->Args({DEMO, 1})
    ->Args({DEMO, 20})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Apply(perfref::Runs);

}  // namespace

PERF_MAIN();

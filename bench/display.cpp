// One Digital pass, as a painter draws it (presentation space and all), with
// the worst data (every bit changing at every sample) and with the demo
// device's signals, at zoom 1 and 20, against clearing 640 x 480 pixels. Each
// run reports its time over the clear's as the counter "x_clear".
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>

#include "common/state.h"
#include "display/display.h"
#include "platform/io/device.h"

namespace {

const LONG CB_SAMPLES = 64 * 1024;

MRESULT PlainWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_PAINT) {
        WinEndPaint(WinBeginPaint(hwnd, NULLHANDLE, nullptr));
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

HAB Connect()
{
    static HAB hab = [] {
        setenv("PM_DISPLAY", "headless", 0);
        HAB habNew = WinInitialize(0);
        WinCreateMsgQueue(habNew, 0);
        WinRegisterClass(habNew, "benchplain", PlainWndProc, 0, 0);
        return habNew;
    }();
    return hab;
}

HWND CreatePlain(HWND hwndParent, LONG x, LONG y, LONG cx, LONG cy)
{
    return WinCreateWindow(hwndParent, "benchplain", "", WS_VISIBLE, x, y, cx, cy, hwndParent, HWND_TOP, 1, nullptr,
                           nullptr);
}

void Clear(HWND hwnd)
{
    RECTL rcl = {0, 0, 640, 480};
    HPS hps = WinGetPS(hwnd);
    WinFillRect(hps, &rcl, SYSCLR_WINDOW);
    WinReleasePS(hps);
}

// Seconds per clear of a whole-desktop window, measured on its own so that
// the window does not cover the pane.
double ClearSeconds()
{
    static double s = [] {
        Connect();
        HWND hwndScreen = CreatePlain(HWND_DESKTOP, 0, 0, 640, 480);
        const int cRounds = 200;
        Clear(hwndScreen);
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < cRounds; i++)
            Clear(hwndScreen);
        double sEach = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / cRounds;
        WinDestroyWindow(hwndScreen);
        return sEach;
    }();
    return s;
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
    Connect();
    HWND hwndScreen = CreatePlain(HWND_DESKTOP, 0, 0, 640, 480);
    for (auto _ : state)
        Clear(hwndScreen);
    WinDestroyWindow(hwndScreen);
    state.SetItemsProcessed((int64_t)state.iterations() * 640 * 480);
}

void BM_DigitalPass(benchmark::State &state)
{
    const double sClear = ClearSeconds();
    HWND hwndParent = CreatePlain(HWND_DESKTOP, 0, 0, 640, 430);
    appstate.hwndDigital = CreatePlain(hwndParent, 140, 205, 490, 175);
    appstate.pbBuffer = Samples((DATA)state.range(0));
    appstate.cbBuffer = CB_SAMPLES;
    appstate.lZoom = (LONG)state.range(1);
    appstate.lViewStart = 1000;
    appstate.lGridDx = 10;
    std::chrono::steady_clock::duration dPasses{};
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        HPS hps = WinGetPS(appstate.hwndDigital);
        DrawDigitalPane(hps);
        WinReleasePS(hps);
        dPasses += std::chrono::steady_clock::now() - t0;
    }
    WinDestroyWindow(hwndParent);
    appstate.hwndDigital = NULLHANDLE;
    state.counters["x_clear"] = std::chrono::duration<double>(dPasses).count() / (double)state.iterations() / sClear;
}

BENCHMARK(BM_ClearDesktop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DigitalPass)
    ->ArgNames({"data", "zoom"})  // data 0: every bit changes at every sample; 1: the demo device
    ->Args({WORST, 1})
    ->Args({WORST, 20})
    ->Args({DEMO, 1})
    ->Args({DEMO, 20})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

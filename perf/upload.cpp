// SPDX-License-Identifier: GPL-3.0-or-later
// What a display uploads when the user moves the cursor bar one step with the
// slider's arrow, in the program's own main window: the framebuffer's changed
// rectangles after the click, as a fraction of the frame ("frame_fraction"),
// beside the one rectangle around them all that was uploaded before
// ("bound_fraction").
#include <stdlib.h>

#include "common/state.h"
#include "display/display.h"
#include "perf/reference.h"
#include "platform/fb/framebuffer.h"
#include "platform/testapi.h"
#include "tests/app/mainwindow.h"

namespace {

constexpr LONG CB_SAMPLES = 64 * 1024;

// The main window as main makes it, at (0, 10) of the desktop, showing the
// worst data: every bit changing at every sample.
void StartMainWindow()
{
    static bool fStarted = [] {
        apptest::StartMainWindow();
        PBYTE pb = (PBYTE)malloc(CB_SAMPLES);
        for (LONG i = 0; i < CB_SAMPLES; i++)
            pb[i] = (i & 1) ? 0xFF : 0x00;
        appstate.pbBuffer = pb;
        appstate.cbBuffer = CB_SAMPLES;
        RepaintPanes();
        plat::TestRunUntilIdle();
        return true;
    }();
    (void)fStarted;
}

double Fraction(int64_t llArea) { return (double)llArea / (double)(plat::DESKTOP_CX * plat::DESKTOP_CY); }

void BM_CursorStep(benchmark::State &state)
{
    StartMainWindow();
    int64_t llArea = 0, llBound = 0;
    ULONG ulMoves = 0;
    int i = 0;
    for (auto _ : state) {
        {
            std::lock_guard<std::recursive_mutex> lock(plat::DesktopMutex());
            RECTL arcl[plat::FB_DIRTY_MAX];
            plat::FbTakeDirty(arcl);
        }
        ULONG ulBefore = appstate.lCursor;
        // Frame (134, 187) is the slider's right arrow, (126, 187) its left one.
        plat::TestClick(i++ % 100 < 50 ? 134 : 126, 187 + 10);
        plat::TestRunUntilIdle();
        ulMoves += appstate.lCursor != ulBefore;
        std::lock_guard<std::recursive_mutex> lock(plat::DesktopMutex());
        RECTL arcl[plat::FB_DIRTY_MAX];
        ULONG c = plat::FbTakeDirty(arcl);
        RECTL rclBound = c ? arcl[0] : RECTL{0, 0, 0, 0};
        for (ULONG k = 0; k < c; k++) {
            const RECTL &r = arcl[k];
            llArea += (int64_t)(r.xRight - r.xLeft) * (r.yTop - r.yBottom);
            rclBound = RECTL{std::min(rclBound.xLeft, r.xLeft), std::min(rclBound.yBottom, r.yBottom),
                             std::max(rclBound.xRight, r.xRight), std::max(rclBound.yTop, r.yTop)};
        }
        llBound += (int64_t)(rclBound.xRight - rclBound.xLeft) * (rclBound.yTop - rclBound.yBottom);
    }
    if (ulMoves != state.iterations()) state.SkipWithError("a click on the slider's arrow did not move the cursor bar");
    state.counters["frame_fraction"] = Fraction(llArea) / (double)state.iterations();
    state.counters["bound_fraction"] = Fraction(llBound) / (double)state.iterations();
}

BENCHMARK(BM_CursorStep)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

PERF_MAIN();

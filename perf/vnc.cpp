// SPDX-License-Identifier: GPL-3.0-or-later
// The VNC display seen from a viewer on loopback (libvncclient), with the
// program's own main window on its own thread as main runs it, showing
// random samples (so that every step changes most of the panes):
// - BM_ScrollStep: a click on the scroll bar's arrow, from the viewer's
//   pointer event until every pixel it changed has arrived at the viewer,
//   against the same step clicked through the test interface, from the input
//   posted until the desktop is idle again, which is all the headless display
//   shows ("x_headless", the medians' ratio; the two alternate in each round).
// - BM_CursorStep: a click on the slider's arrow moves the cursor bar; what
//   the server sends for it, as raw rectangles with their headers, as a part
//   of the whole frame's bytes ("frame_fraction"), beside the one rectangle
//   around them all ("bound_fraction").
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "common/state.h"
#include "display/display.h"
#include "platform/fb/framebuffer.h"
#include "platform/testapi.h"
#include "tests/vnc/viewer.h"
#include "view/view.h"

namespace {

using CLOCK = std::chrono::steady_clock;
using plat::DESKTOP_CX;
using plat::DESKTOP_CY;

constexpr LONG CB_SAMPLES = 64 * 1024;
constexpr size_t C_PIXELS = (size_t)DESKTOP_CX * DESKTOP_CY;

// Desktop points of the arrows; the main window stands at (0, 10).
constexpr POINTL PTL_SCROLL_LEFT = {150, 20}, PTL_SCROLL_RIGHT = {620, 20};
constexpr POINTL PTL_SLIDER_LEFT = {126, 197}, PTL_SLIDER_RIGHT = {134, 197};

constexpr const char *APSZ_ENCODING[] = {"raw", "tight", "zrle"};

int s_iPort;

// Starts the program once: PM_DISPLAY=vnc on a free port, the main window,
// random samples in a 64 kB buffer, the view at sample 1000, the message loop.
void StartProgramThread()
{
    static bool fStarted = [] {
        s_iPort = vnctest::FreePort();
        setenv("PM_DISPLAY", "vnc", 1);
        setenv("PM_VNC_DISPLAY", std::to_string(s_iPort - 5900).c_str(), 1);
        std::promise<void> ready;
        std::future<void> fut = ready.get_future();
        std::thread([&ready] {
            HMQ hmq = 0;
            HWND hwndClient = 0;
            if (!StartProgram(&hmq, &hwndClient)) {
                fprintf(stderr, "the main window cannot be made\n");
                exit(1);
            }
            PBYTE pb = (PBYTE)malloc(CB_SAMPLES);
            uint32_t ul = 16;
            for (LONG i = 0; i < CB_SAMPLES; i++) {
                ul = ul * 1664525u + 1013904223u;
                pb[i] = (BYTE)(ul >> 24);
            }
            appstate.pbBuffer = pb;
            appstate.cbBuffer = CB_SAMPLES;
            appstate.lViewStart = 1000;
            SetScrollBar(ScrollPosOfView(appstate.lViewStart));
            RepaintPanes();
            ready.set_value();
            QMSG qmsg;
            while (WinGetMsg(appstate.hab, &qmsg, NULLHANDLE, 0, 0))
                WinDispatchMsg(appstate.hab, &qmsg);
        }).detach();
        fut.wait();
        return plat::TestWaitIdle(10000);
    }();
    (void)fStarted;
}

// The desktop as a viewer holds it: top row first.
std::vector<uint32_t> Shot()
{
    std::vector<uint32_t> aulBottomFirst(C_PIXELS), aul(C_PIXELS);
    plat::TestPixels(RECTL{0, 0, DESKTOP_CX, DESKTOP_CY}, aulBottomFirst.data());
    for (int r = 0; r < DESKTOP_CY; r++)
        std::copy_n(&aulBottomFirst[(size_t)(DESKTOP_CY - 1 - r) * DESKTOP_CX], DESKTOP_CX,
                    &aul[(size_t)r * DESKTOP_CX]);
    return aul;
}

// Counts the viewer's rows that still differ from the frame it should get,
// looking again at the rows of each rectangle as it arrives.
class WATCH {
public:
    explicit WATCH(vnctest::Viewer &v) : m_v(v), m_afDiffer(DESKTOP_CY)
    {
        v.fnRect = [this](int, int yTop, int, int cy) {
            for (int r = yTop; r < yTop + cy; r++)
                Note(r);
        };
    }
    ~WATCH() { m_v.fnRect = nullptr; }
    void Expect(const std::vector<uint32_t> &aul)
    {
        m_aulWant = aul;
        m_cDiffer = 0;
        std::fill(m_afDiffer.begin(), m_afDiffer.end(), false);
        for (int r = 0; r < DESKTOP_CY; r++)
            Note(r);
    }
    bool Arrived()
    {
        return m_v.PumpUntil([this] { return m_cDiffer == 0; });
    }

private:
    void Note(int r)
    {
        const uint32_t *pulGot = m_v.Row(r);
        const uint32_t *pulWant = &m_aulWant[(size_t)r * DESKTOP_CX];
        bool f = false;
        for (int x = 0; x < DESKTOP_CX; x++)
            f |= (pulGot[x] & 0xFFFFFF) != pulWant[x];
        m_cDiffer += (int)f - (int)m_afDiffer[r];
        m_afDiffer[r] = f;
    }
    vnctest::Viewer &m_v;
    std::vector<uint32_t> m_aulWant;
    std::vector<bool> m_afDiffer;
    int m_cDiffer = 0;
};

double Median(std::vector<CLOCK::duration> &a)
{
    std::nth_element(a.begin(), a.begin() + (long)a.size() / 2, a.end());
    return std::chrono::duration<double>(a[a.size() / 2]).count();
}

// One click as a viewer makes it: press and release where it points.
void ViewerClick(vnctest::Viewer &v, POINTL ptl)
{
    v.Pointer((int)ptl.x, (int)(DESKTOP_CY - 1 - ptl.y), 1);
    v.Pointer((int)ptl.x, (int)(DESKTOP_CY - 1 - ptl.y), 0);
}

void BM_ScrollStep(benchmark::State &state)
{
    StartProgramThread();
    // The desktop after a step right and after a step back, with no viewer.
    plat::TestClick(PTL_SCROLL_RIGHT.x, PTL_SCROLL_RIGHT.y);
    plat::TestWaitIdle(10000);
    std::vector<uint32_t> aulRight = Shot();
    plat::TestClick(PTL_SCROLL_LEFT.x, PTL_SCROLL_LEFT.y);
    plat::TestWaitIdle(10000);
    std::vector<uint32_t> aulLeft = Shot();
    if (aulRight == aulLeft) {
        state.SkipWithError("a click on the scroll bar's arrow did not scroll");
        return;
    }
    vnctest::Viewer v;
    if (!v.Connect(s_iPort, nullptr, APSZ_ENCODING[state.range(0)])) {
        state.SkipWithError("the viewer cannot connect");
        return;
    }
    WATCH w(v);
    w.Expect(aulLeft);
    if (!w.Arrived()) {
        state.SkipWithError("the viewer never showed the desktop");
        return;
    }
    // Each round a step right as the test interface clicks, timed to idle,
    // and, once the viewer has caught up, a step back from the viewer.
    std::vector<CLOCK::duration> aHeadless, aVnc;
    for (auto _ : state) {
        auto t0 = CLOCK::now();
        plat::TestClick(PTL_SCROLL_RIGHT.x, PTL_SCROLL_RIGHT.y);
        plat::TestWaitIdle(10000);
        aHeadless.push_back(CLOCK::now() - t0);
        w.Expect(aulRight);
        bool fArrived = w.Arrived();
        w.Expect(aulLeft);
        t0 = CLOCK::now();
        ViewerClick(v, PTL_SCROLL_LEFT);
        fArrived = fArrived && w.Arrived();
        aVnc.push_back(CLOCK::now() - t0);
        state.SetIterationTime(std::chrono::duration<double>(aVnc.back()).count());
        if (!fArrived) {
            state.SkipWithError("the step's pixels did not all arrive");
            break;
        }
        plat::TestWaitIdle(10000);
    }
    double sHeadless = Median(aHeadless);
    state.counters["headless_us"] = sHeadless * 1e6;
    state.counters["x_headless"] = Median(aVnc) / sHeadless;
}

void BM_CursorStep(benchmark::State &state)
{
    StartProgramThread();
    vnctest::Viewer v;
    if (!v.Connect(s_iPort, nullptr, "raw")) {
        state.SkipWithError("the viewer cannot connect");
        return;
    }
    WATCH w(v);
    w.Expect(Shot());
    if (!w.Arrived()) {
        state.SkipWithError("the viewer never showed the desktop");
        return;
    }
    // Where the rectangles of a step lie, top-left origin.
    RECTL rclBound;
    std::function<void(int, int, int, int)> fnWatch = v.fnRect;
    v.fnRect = [&](int x, int yTop, int cx, int cy) {
        rclBound = RECTL{std::min<LONG>(rclBound.xLeft, x), std::min<LONG>(rclBound.yBottom, yTop),
                         std::max<LONG>(rclBound.xRight, x + cx), std::max<LONG>(rclBound.yTop, yTop + cy)};
        fnWatch(x, yTop, cx, cy);
    };
    int64_t llBytes = 0, llBound = 0;
    int i = 0;
    for (auto _ : state) {
        std::vector<uint32_t> aulBefore = Shot();
        POINTL ptl = i++ % 40 < 20 ? PTL_SLIDER_RIGHT : PTL_SLIDER_LEFT;
        long cbBefore = v.cbRawRects;
        rclBound = RECTL{DESKTOP_CX, DESKTOP_CY, 0, 0};
        ViewerClick(v, ptl);
        // The press and the release reach the program through the server's
        // thread, each when it gets there: the step is over once the viewer
        // shows the idle desktop and nothing more comes for 50 ms.
        std::vector<uint32_t> aulAfter;
        long cUpdates = -1;
        for (int cTries = 0; cTries < 100 && cUpdates != v.cUpdates; cTries++) {
            plat::TestWaitIdle(10000);
            aulAfter = Shot();
            w.Expect(aulAfter);
            w.Arrived();
            cUpdates = v.cUpdates;
            v.PumpUntil([] { return false; }, 50);
        }
        if (aulAfter == aulBefore || cUpdates != v.cUpdates) {
            state.SkipWithError("a click on the slider's arrow did not move the cursor bar, or did not end");
            break;
        }
        llBytes += v.cbRawRects - cbBefore;
        llBound += (int64_t)(rclBound.xRight - rclBound.xLeft) * (rclBound.yTop - rclBound.yBottom) * 4;
    }
    v.fnRect = fnWatch;
    double cbFrame = (double)C_PIXELS * 4 * (double)state.iterations();
    state.counters["frame_fraction"] = (double)llBytes / cbFrame;
    state.counters["bound_fraction"] = (double)llBound / cbFrame;
}

BENCHMARK(BM_ScrollStep)
    ->ArgNames({"encoding"})  // 0 raw, 1 tight, 2 zrle
    ->DenseRange(0, 2)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CursorStep)->Iterations(40)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

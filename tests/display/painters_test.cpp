// SPDX-License-Identifier: GPL-3.0-or-later
// The painter threads and the repaint protocol, in a frame window laid out as
// the program's: a client that forwards its paint, and two group boxes above it.
#include <gtest/gtest.h>

#include <atomic>

#include "common/state.h"
#include "display/display.h"
#include "platform/testapi.h"
#include "tests/display/fixture.h"

using disptest::Rgb;

namespace {

MRESULT ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
        case WM_PAINT:
            ForwardPaint(hwnd);
            return 0;
        case WM_ERASEBACKGROUND:
            return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// What the painters report through the pass hook: how many passes each pane
// had, a pass to hold at its start (of one pane, or the first of either, as
// the scheduler picks), and a desktop pixel as it was when a Digital pass
// started.
std::atomic<int> g_cAnalogPasses;
std::atomic<int> g_cDigitalPasses;
std::atomic<HWND> g_hwndHold;
std::atomic<bool> g_fHoldFirst;
std::atomic<HWND> g_hwndHeld;
HEV g_hevRelease;
std::atomic<LONG> g_xProbe, g_yProbe;
std::atomic<uint32_t> g_rgbProbeAtStart;

void CountPass(HWND hwndPane)
{
    if (hwndPane == appstate.hwndAnalog) g_cAnalogPasses++;
    if (hwndPane == appstate.hwndDigital) {
        g_cDigitalPasses++;
        g_rgbProbeAtStart = plat::TestPixel(g_xProbe, g_yProbe);
    }
    if (hwndPane == g_hwndHold || g_fHoldFirst.exchange(false)) {
        g_hwndHeld = hwndPane;
        DosWaitEventSem(g_hevRelease, SEM_INDEFINITE_WAIT);
    }
}

// Stands in for the main thread at exit: stops the painters and keeps the
// lock for good.
std::atomic<bool> g_fStopped;
HEV g_hevNever;

void StopAndStay(ULONG)
{
    StopPainters();
    g_fStopped = true;
    DosWaitEventSem(g_hevNever, SEM_INDEFINITE_WAIT);
}

class PainterTest : public ::testing::Test {
protected:
    void TearDown() override { Close(); }

    // The program's start: windows, then the painters, then the first paint.
    // nFailSemaphore and nFailThread make the n-th creation of StartPainters fail.
    void Open(ULONG nFailSemaphore = 0, ULONG nFailThread = 0)
    {
        HAB hab = disptest::TestHab();
        WinRegisterClass(hab, "disptestclient", ClientWndProc, 0, 0);
        ULONG flCreate = 0;
        HWND hwndClient = NULLHANDLE;
        ResetAppState();
        appstate.hab = hab;
        appstate.hwndFrame =
            WinCreateStdWindow(HWND_DESKTOP, 0, &flCreate, "disptestclient", "", 0, NULLHANDLE, 0, &hwndClient);
        ASSERT_NE(appstate.hwndFrame, NULLHANDLE);
        WinSetWindowPos(appstate.hwndFrame, HWND_TOP, 0, 0, 640, 430, SWP_MOVE | SWP_SIZE | SWP_SHOW);
        appstate.hwndAnalog = WinCreateWindow(appstate.hwndFrame, WC_STATIC, "Analog", WS_VISIBLE | SS_GROUPBOX, 140,
                                              20, 490, 150, appstate.hwndFrame, HWND_TOP, 160, nullptr, nullptr);
        appstate.hwndDigital = WinCreateWindow(appstate.hwndFrame, WC_STATIC, "Digital", WS_VISIBLE | SS_GROUPBOX, 140,
                                               205, 490, 175, appstate.hwndFrame, HWND_TOP, 161, nullptr, nullptr);
        appstate.rclAnalog = rclAnalogPane;
        appstate.rclDigital = rclDigitalPane;
        g_cAnalogPasses = g_cDigitalPasses = 0;
        g_hwndHold = g_hwndHeld = NULLHANDLE;
        g_fHoldFirst = false;
        g_xProbe = g_yProbe = 0;
        DosCreateEventSem(nullptr, &g_hevRelease, 0, FALSE);
        pfnPassHook = CountPass;
        plat::TestFailSemaphore(nFailSemaphore);
        plat::TestFailThread(nFailThread);
        StartPainters();
        plat::TestFailSemaphore(0);
        plat::TestFailThread(0);
        m_fOpen = true;
        ASSERT_TRUE(plat::TestRunUntilIdle());
    }

    void Close()
    {
        if (!m_fOpen) return;
        if (!m_fStoppedElsewhere) StopPainters();
        WinDestroyWindow(appstate.hwndFrame);
        EXPECT_TRUE(plat::TestRunUntilIdle());
        pfnPassHook = nullptr;
        DosCloseEventSem(g_hevRelease);
        appstate.hwndFrame = appstate.hwndAnalog = appstate.hwndDigital = NULLHANDLE;
        m_fOpen = false;
    }

    static void ExpectPasses(int cAnalog, int cDigital)
    {
        EXPECT_EQ(g_cAnalogPasses, cAnalog) << "Analog passes";
        EXPECT_EQ(g_cDigitalPasses, cDigital) << "Digital passes";
    }

    static POINTL OnDesktop(HWND hwnd, LONG x, LONG y)
    {
        POINTL ptl = {x, y};
        WinMapWindowPoints(hwnd, HWND_DESKTOP, &ptl, 1);
        return ptl;
    }

    static uint32_t PanePixel(HWND hwnd, LONG x, LONG y)
    {
        POINTL ptl = OnDesktop(hwnd, x, y);
        return plat::TestPixel(ptl.x, ptl.y);
    }

    bool m_fOpen = false;
    bool m_fStoppedElsewhere = false;
};

// At start, with no buffer, the first paint gives each pane one pass of white
// grid only.
TEST_F(PainterTest, FirstPaintDrawsBothPanesOnce)
{
    Open();
    ExpectPasses(1, 1);
    for (LONG x = 3; x <= 483; x++) {
        bool fBar = x <= 473 && (x - 3) % 10 == 0;
        uint32_t rgb = fBar ? Rgb(CLR_WHITE) : Rgb(SYSCLR_WINDOW);
        ASSERT_EQ(PanePixel(appstate.hwndDigital, x, 5), rgb) << "Digital x " << x;
        ASSERT_EQ(PanePixel(appstate.hwndAnalog, x, 5), rgb) << "Analog x " << x;
        ASSERT_EQ(PanePixel(appstate.hwndDigital, x, 10), x <= 482 ? Rgb(CLR_WHITE) : Rgb(SYSCLR_WINDOW))
            << "guide line, x " << x;
    }
}

// Posts that come before a painter resets its event fold into one pass.
TEST_F(PainterTest, RequestsBeforeThePaintersRunGiveOnePass)
{
    Open();
    g_cAnalogPasses = g_cDigitalPasses = 0;
    DosRequestMutexSem(appstate.hmtxBuffer, SEM_INDEFINITE_WAIT);
    for (int i = 0; i < 3; i++) {
        RepaintPanes();
        ASSERT_TRUE(plat::TestRunUntilIdle());
    }
    ExpectPasses(0, 0);
    DosReleaseMutexSem(appstate.hmtxBuffer);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    ExpectPasses(1, 1);
}

// A request that arrives while a pass runs gives exactly one more pass of that
// pane; the other painter, still waiting for the lock, draws once.
TEST_F(PainterTest, RequestsDuringAPassGiveExactlyOneMore)
{
    Open();
    g_cAnalogPasses = g_cDigitalPasses = 0;
    g_fHoldFirst = true;
    RepaintPanes();
    ASSERT_TRUE(plat::TestRunUntilIdle());
    const bool fAnalogFirst = g_hwndHeld == appstate.hwndAnalog;
    ASSERT_TRUE(fAnalogFirst || g_hwndHeld == appstate.hwndDigital);
    ExpectPasses(fAnalogFirst ? 1 : 0, fAnalogFirst ? 0 : 1);
    for (int i = 0; i < 2; i++) {
        RepaintPanes();
        ASSERT_TRUE(plat::TestRunUntilIdle());
    }
    DosPostEventSem(g_hevRelease);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    ExpectPasses(fAnalogFirst ? 2 : 1, fAnalogFirst ? 1 : 2);
}

TEST_F(PainterTest, UpdateRectangleWakesOnlyThePanesItTouches)
{
    struct {
        const char *pszName;
        RECTL rcl;
        int cAnalog, cDigital;
    } const cases[] = {
        {"the controls on the left", {10, 10, 130, 420}, 0, 0},
        {"between the panes", {143, 154, 624, 207}, 0, 0},
        {"the Analog pane", rclAnalogPane, 1, 0},
        {"one corner of the Analog pane", {600, 150, 610, 160}, 1, 0},
        {"the bottom of the Digital pane", {300, 200, 310, 208}, 0, 1},
        {"the whole window", {0, 0, 640, 430}, 1, 1},
    };
    Open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszName);
        g_cAnalogPasses = g_cDigitalPasses = 0;
        RECTL rcl = c.rcl;
        WinInvalidateRect(appstate.hwndFrame, &rcl, TRUE);
        ASSERT_TRUE(plat::TestRunUntilIdle());
        ExpectPasses(c.cAnalog, c.cDigital);
    }
}

// The frame clears a pane before its painter draws: what was drawn over it is
// gone by the time the pass starts.
TEST_F(PainterTest, PaneIsErasedBeforeThePass)
{
    Open();
    POINTL ptlProbe = OnDesktop(appstate.hwndDigital, 5, 15);
    g_xProbe = ptlProbe.x;
    g_yProbe = ptlProbe.y;
    disptest::FillWindow(appstate.hwndDigital, CLR_RED);
    ASSERT_EQ(plat::TestPixel(ptlProbe.x, ptlProbe.y), Rgb(CLR_RED));
    g_rgbProbeAtStart = Rgb(CLR_RED);
    RepaintPanes();
    ASSERT_TRUE(plat::TestRunUntilIdle());
    EXPECT_EQ(g_cDigitalPasses, 2);
    EXPECT_EQ(g_rgbProbeAtStart, Rgb(SYSCLR_WINDOW));
    EXPECT_EQ(PanePixel(appstate.hwndDigital, 5, 10), Rgb(CLR_WHITE));
}

TEST_F(PainterTest, RepaintRemovesTheCursorBar)
{
    Open();
    const uint32_t rgbBefore = PanePixel(appstate.hwndDigital, 53, 50);
    appstate.lZoom = 1;
    ToggleCursor(50);
    ASSERT_EQ(appstate.fCursorShown, 1);
    ASSERT_EQ(PanePixel(appstate.hwndDigital, 53, 50), rgbBefore ^ 0xFFFFFF);
    RepaintPanes();
    EXPECT_EQ(appstate.fCursorShown, 0);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    EXPECT_EQ(PanePixel(appstate.hwndDigital, 53, 50), rgbBefore);
    EXPECT_EQ(PanePixel(appstate.hwndAnalog, 53, 50), rgbBefore);
    RepaintPanes();
    EXPECT_EQ(appstate.fCursorShown, 0);
}

// A painter whose event or lock could not be created ends; it neither spins
// nor draws without the lock, and the platform still comes to rest.
TEST_F(PainterTest, PaintersEndWhenASemaphoreOrThreadIsMissing)
{
    struct {
        const char *pszName;
        ULONG nFailSemaphore, nFailThread;
        int cAnalog, cDigital;
    } const cases[] = {
        {"no Analog event", 1, 0, 0, 1},   {"no Digital event", 2, 0, 1, 0},   {"no buffer lock", 3, 0, 0, 0},
        {"no Analog painter", 0, 1, 0, 1}, {"no Digital painter", 0, 2, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszName);
        Open(c.nFailSemaphore, c.nFailThread);
        ExpectPasses(c.cAnalog, c.cDigital);
        RepaintPanes();
        EXPECT_TRUE(plat::TestRunUntilIdle());
        ExpectPasses(2 * c.cAnalog, 2 * c.cDigital);
        Close();
    }
}

// StopPainters waits for the running pass, and no pass starts after it.
TEST_F(PainterTest, StopPaintersWaitsForThePassAndEndsDrawing)
{
    Open();
    DosCreateEventSem(nullptr, &g_hevNever, 0, FALSE);
    g_fStopped = false;
    g_hwndHold = appstate.hwndDigital;
    RepaintPanes();
    ASSERT_TRUE(plat::TestRunUntilIdle());
    ASSERT_EQ(g_cDigitalPasses, 2);

    TID tid = 0;
    ASSERT_EQ(DosCreateThread(&tid, StopAndStay, 0, 0, 65536), (APIRET)NO_ERROR);
    m_fStoppedElsewhere = true;
    ASSERT_TRUE(plat::TestRunUntilIdle());
    EXPECT_FALSE(g_fStopped) << "returned while a pass was running";

    g_hwndHold = NULLHANDLE;
    DosPostEventSem(g_hevRelease);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    EXPECT_TRUE(g_fStopped);
    int cAnalog = g_cAnalogPasses, cDigital = g_cDigitalPasses;
    RepaintPanes();
    ASSERT_TRUE(plat::TestRunUntilIdle());
    ExpectPasses(cAnalog, cDigital);
}

}  // namespace

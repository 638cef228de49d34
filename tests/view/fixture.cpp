// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/view/fixture.h"

#include "common/state.h"
#include "platform/testapi.h"
#include "tests/support/pmtest.h"
#include "view/view.h"

namespace viewtest {

namespace {

// Builds the windows the view code works on and records the messages they receive. Record appends
// to g_aLog through the platform's hook; Deliver checks the log, empties it, runs the queue and
// copies the result to m_aDelivered, which ControlMessages and Paints read. The log outlives a
// single test, so SetUp and TearDown both clear it.
std::vector<MSG> g_aLog;

void Record(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    g_aLog.push_back(MSG{hwnd, msg, LONGFROMMP(mp1), LONGFROMMP(mp2)});
}

bool IsControlMessage(ULONG msg)
{
    return msg == SBM_SETSCROLLBAR || msg == SBM_SETPOS || msg == SBM_SETTHUMBSIZE || msg == SLM_SETSLIDERINFO;
}

HWND MakeControl(PCSZ pszClass, ULONG flStyle, LONG x, LONG y, LONG cx, LONG cy, ULONG id, PVOID pCtlData)
{
    return WinCreateWindow(appstate.hwndFrame, pszClass, NULL, WS_VISIBLE | flStyle, x, y, cx, cy, appstate.hwndFrame,
                           HWND_TOP, id, pCtlData, NULL);
}

}  // namespace

void ViewTest::SetUp()
{
    pmtest::Init();
    // Comes before the fields are filled, since it would undo them. The frame is then made first
    // because the panes and controls need it as parent.
    ResetAppState();
    appstate.rclAnalog = rclAnalogPane;
    appstate.rclDigital = rclDigitalPane;

    appstate.hwndFrame = pmtest::MakeWindow(HWND_DESKTOP, 0, 10, 640, 430, CLR_PALEGRAY);
    appstate.hwndAnalog = pmtest::MakeWindow(appstate.hwndFrame, 140, 20, 490, 150, CLR_PALEGRAY);
    appstate.hwndDigital = pmtest::MakeWindow(appstate.hwndFrame, 140, 205, 490, 175, CLR_PALEGRAY);
    appstate.hwndEntryA = MakeControl(WC_ENTRYFIELD, ES_MARGIN | ES_AUTOSCROLL | ES_RIGHT, 38, 250, 35, 22, 802, NULL);
    appstate.hwndEntryB = MakeControl(WC_ENTRYFIELD, ES_MARGIN | ES_AUTOSCROLL | ES_RIGHT, 98, 250, 35, 22, 803, NULL);
    appstate.sbcScroll = SBCDATA{14, 0, 0, 0, 0, 0, 0};
    appstate.hwndScroll =
        MakeControl(WC_SCROLLBAR, SBS_AUTOSIZE | SBS_AUTOTRACK | SBS_HORZ, 140, 0, 490, 20, 162, &appstate.sbcScroll);
    appstate.sldcSlider = SLDCDATA{12, 0, 0, 5, 5};
    CreateSlider();
    ASSERT_NE(appstate.hwndScroll, 0u);
    ASSERT_NE(appstate.hwndSlider, 0u);
    ASSERT_NE(appstate.hwndEntryA, 0u);
    // Lets the messages of window creation run out before the log is cleared and the hook set, so
    // a test starts with an empty record.
    ASSERT_TRUE(plat::TestRunUntilIdle());
    g_aLog.clear();
    plat::TestSetMsgHook(Record);
}

void ViewTest::TearDown()
{
    // Unhooked first so that tearing down the windows is not recorded. The state is reset only
    // after the frame handle has been used.
    plat::TestSetMsgHook(NULL);
    WinDestroyWindow(appstate.hwndFrame);
    plat::TestRunUntilIdle();
    ResetAppState();
    g_aLog.clear();
}

void ViewTest::SetBuffer(LONG cb)
{
    m_abBuffer.assign((size_t)cb, 0);
    appstate.cbBuffer = cb;
    // Taken anew on each call, because assign may move the storage.
    appstate.pbBuffer = m_abBuffer.data();
}

void ViewTest::SetView(LONG lZoom, LONG lViewStart, ULONG lCursor)
{
    appstate.lZoom = lZoom;
    appstate.lViewStart = lViewStart;
    appstate.lCursor = lCursor;
    // Whole steps of 240 / lZoom samples, rounded down: at zoom 9 a step is 26, so view 494 gives
    // position 19.
    appstate.sScrollPos = (SHORT)(lViewStart / (240 / lZoom));
}

void ViewTest::Deliver()
{
    // The queue has not run yet, so whatever is in the log here was sent directly.
    for (const MSG &m : g_aLog)
        EXPECT_FALSE(IsControlMessage(m.msg)) << "message " << m.msg << " was sent, not posted";
    g_aLog.clear();
    EXPECT_TRUE(plat::TestRunUntilIdle());
    m_aDelivered = g_aLog;
    g_aLog.clear();
}

std::vector<MSG> ViewTest::ControlMessages() const
{
    std::vector<MSG> a;
    for (const MSG &m : m_aDelivered)
        if (IsControlMessage(m.msg)) a.push_back(m);
    return a;
}

int ViewTest::Paints() const
{
    int c = 0;
    for (const MSG &m : m_aDelivered)
        c += m.hwnd == appstate.hwndFrame && m.msg == WM_PAINT;
    return c;
}

// Compares a pixel inside the column with a background pixel in the same row: offset 10 at zoom 4
// is probed at x 43.
bool ViewTest::ColumnInverted(ULONG ulOffset) const
{
    // x 1 lies left of every column, so it keeps the window's own colour.
    POINTL aptl[2] = {{(LONG)ulOffset * appstate.lZoom + 3, 80}, {1, 80}};
    WinMapWindowPoints(appstate.hwndDigital, HWND_DESKTOP, aptl, 2);
    return plat::TestPixel(aptl[0].x, aptl[0].y) != plat::TestPixel(aptl[1].x, aptl[1].y);
}

MSG SetScrollBarMsg(LONG lPos, LONG lLast)
{
    // The range travels as two 16-bit halves, so a last position of -1 compares as 0xFFFF.
    return MSG{appstate.hwndScroll, SBM_SETSCROLLBAR, (ULONG)lPos, LONGFROMMP(MPFROM2SHORT(0, lLast))};
}

MSG SetThumbSizeMsg(LONG lTotal)
{
    return MSG{appstate.hwndScroll, SBM_SETTHUMBSIZE, LONGFROMMP(MPFROM2SHORT(0, lTotal)), 0};
}

MSG SetPosMsg(LONG lPos) { return MSG{appstate.hwndScroll, SBM_SETPOS, (ULONG)lPos, 0}; }

MSG SetArmMsg(LONG lArm)
{
    return MSG{appstate.hwndSlider, SLM_SETSLIDERINFO,
               LONGFROMMP(MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE)), (ULONG)lArm};
}

}  // namespace viewtest

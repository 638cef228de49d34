// SPDX-License-Identifier: GPL-3.0-or-later
// Message flow, invalidation and paint order, stale handles.
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/pmtest.h"

namespace {

using pmtest::Messages;

// Posts messages, invalidates areas and destroys windows, then checks the outcome in the pmtest
// message log, in return values, or in variables that small window procedures write. The fixture
// empties the queue and the log before each test. Tests that compare the log run until idle and
// clear it again after making their windows, so that creation messages and first paints do not
// count. Make records only windows placed directly on the desktop, because destroying those at the
// end takes their children along.
class Messaging : public ::testing::Test {
protected:
    void SetUp() override
    {
        pmtest::Init();
        ASSERT_TRUE(plat::TestRunUntilIdle());
        pmtest::Clear();
    }
    void TearDown() override
    {
        for (HWND h : ahwnd)
            WinDestroyWindow(h);
        plat::TestRunUntilIdle();
    }
    HWND Make(HWND hwndParent, LONG x, LONG y, LONG cx, LONG cy, LONG lColor = CLR_PALEGRAY)
    {
        HWND h = pmtest::MakeWindow(hwndParent, x, y, cx, cy, lColor);
        if (hwndParent == HWND_DESKTOP) ahwnd.push_back(h);
        return h;
    }
    std::vector<HWND> ahwnd;
};

// A window whose WM_USER handler posts WM_USER + 1 and notes whether that
// message arrived before the handler returned.
bool g_fNestedSeen = false;
// True only during the WinPostMsg call, so a message delivered from inside that call would find it
// set.
bool g_fInHandler = false;

MRESULT PosterProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_USER) {
        g_fInHandler = true;
        WinPostMsg(hwnd, WM_USER + 1, 0, 0);
        g_fInHandler = false;
        return 0;
    }
    if (msg == WM_USER + 1) {
        g_fNestedSeen = g_fInHandler;
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(Messaging, PostedMessageRunsAfterThePostingHandlerReturns)
{
    WinRegisterClass(0, "test.poster", PosterProc, 0, 0);
    HWND h = WinCreateWindow(HWND_DESKTOP, "test.poster", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 0, nullptr, nullptr);
    ahwnd.push_back(h);
    // Starts as true, so the test passes only if the second message really arrives and clears it.
    g_fNestedSeen = true;
    WinPostMsg(h, WM_USER, 0, 0);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    EXPECT_FALSE(g_fNestedSeen);
}

TEST_F(Messaging, PaintComesOnlyWhenNothingIsPosted)
{
    HWND h = Make(HWND_DESKTOP, 10, 10, 50, 50);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    pmtest::Clear();
    // Invalidated before either message is posted, yet the paint has to come last.
    WinInvalidateRect(h, nullptr, FALSE);
    WinPostMsg(h, WM_USER, 0, 0);
    WinPostMsg(h, WM_USER + 2, 0, 0);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    EXPECT_EQ(Messages(h), (std::vector<ULONG>{WM_USER, WM_USER + 2, WM_PAINT}));
}

TEST_F(Messaging, QuitEndsTheLoop)
{
    HWND h = Make(HWND_DESKTOP, 10, 10, 50, 50);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    WinPostMsg(h, WM_USER, 0, 0);
    WinPostMsg(h, WM_QUIT, 0, 0);
    QMSG q;
    ASSERT_TRUE(WinGetMsg(0, &q, 0, 0, 0));
    EXPECT_EQ(q.msg, (ULONG)WM_USER);
    // WinGetMsg returns FALSE for WM_QUIT but still fills in the message, which is checked next.
    EXPECT_FALSE(WinGetMsg(0, &q, 0, 0, 0));
    EXPECT_EQ(q.msg, (ULONG)WM_QUIT);
}

TEST_F(Messaging, InvalidationWithAndWithoutChildren)
{
    struct CASE {
        const char *pszName;
        BOOL fChildren;
        bool fChildPainted;
    } acase[] = {{"without children", FALSE, false}, {"with children", TRUE, true}};
    for (const CASE &c : acase) {
        HWND p = Make(HWND_DESKTOP, 100, 100, 200, 100);
        HWND ch = Make(p, 20, 20, 50, 50);
        ASSERT_TRUE(plat::TestRunUntilIdle());
        pmtest::Clear();
        // Overlaps the child, which covers 20 to 70 both ways, so only the fChildren flag decides
        // whether the child paints.
        RECTL rcl = {0, 0, 100, 100};
        WinInvalidateRect(p, &rcl, c.fChildren);
        ASSERT_TRUE(plat::TestRunUntilIdle());
        EXPECT_EQ(Messages(p), std::vector<ULONG>{WM_PAINT}) << c.pszName;
        EXPECT_EQ(Messages(ch).size(), c.fChildPainted ? 1u : 0u) << c.pszName;
        if (c.fChildPainted) {
            // The parent paints before its child.
            auto &log = pmtest::Log();
            EXPECT_EQ(log.front().hwnd, p) << c.pszName;
        }
    }
}

// Hands the update rectangle to the test through the pointer kept in QWL_USER. WinBeginPaint also
// validates the area, without which WM_PAINT would keep coming.
MRESULT UpdateRectProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_PAINT) {
        RECTL *prcl = (RECTL *)WinQueryWindowPtr(hwnd, QWL_USER);
        WinEndPaint(WinBeginPaint(hwnd, NULLHANDLE, prcl));
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(Messaging, UpdateRectangleIsTheUnionOfTheInvalidAreasClippedToTheWindow)
{
    WinRegisterClass(0, "test.update", UpdateRectProc, 0, 0);
    HWND h =
        WinCreateWindow(HWND_DESKTOP, "test.update", "", WS_VISIBLE, 10, 10, 100, 80, 0, HWND_TOP, 0, nullptr, nullptr);
    ahwnd.push_back(h);
    // Values that no update rectangle here can have, so an untouched one shows that no paint came.
    RECTL rclSeen = {-1, -1, -1, -1};
    WinSetWindowPtr(h, QWL_USER, &rclSeen);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    // The union runs from 5 to 300 across and from 2 to 30 up. The window is 100 wide, so the
    // right edge is cut to 100.
    RECTL a = {5, 6, 20, 30}, b = {50, 2, 300, 10};
    WinInvalidateRect(h, &a, FALSE);
    WinInvalidateRect(h, &b, FALSE);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    EXPECT_EQ(rclSeen.xLeft, 5);
    EXPECT_EQ(rclSeen.yBottom, 2);
    EXPECT_EQ(rclSeen.xRight, 100);
    EXPECT_EQ(rclSeen.yTop, 30);
    // Validated: nothing more to paint.
    rclSeen = RECTL{-1, -1, -1, -1};
    ASSERT_TRUE(plat::TestRunUntilIdle());
    EXPECT_EQ(rclSeen.xLeft, -1);
}

// A parent repaints (and erases) its whole bounding invalid rectangle, so a
// child must be asked to repaint all of that rectangle that it covers, not
// only the pieces that were invalidated over it.
TEST_F(Messaging, ChildrenRepaintTheParentsWholeBoundingArea)
{
    WinRegisterClass(0, "test.update", UpdateRectProc, 0, 0);
    HWND p = Make(HWND_DESKTOP, 0, 0, 300, 300);
    HWND ch = WinCreateWindow(p, "test.update", "", WS_VISIBLE, 0, 100, 300, 100, p, HWND_TOP, 0, nullptr, nullptr);
    RECTL rclSeen = {-1, -1, -1, -1};
    WinSetWindowPtr(ch, QWL_USER, &rclSeen);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    // Their bounding rectangle is 10 to 50 across and 10 to 290 up. The child lies at 100 to 200
    // in the parent, so its share is 10 to 50 across and its full height, 0 to 100, in its own
    // coordinates.
    RECTL a = {10, 10, 50, 50}, b = {10, 250, 50, 290};  // neither touches the child
    WinInvalidateRect(p, &a, TRUE);
    WinInvalidateRect(p, &b, TRUE);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    EXPECT_EQ(rclSeen.xLeft, 10);
    EXPECT_EQ(rclSeen.yBottom, 0);
    EXPECT_EQ(rclSeen.xRight, 50);
    EXPECT_EQ(rclSeen.yTop, 100);
}

TEST_F(Messaging, DestroyedHandlesAreRefusedFromEveryThread)
{
    // Made without the fixture's Make, because the test destroys this window itself and TearDown
    // must not do so again.
    HWND p = pmtest::MakeWindow(HWND_DESKTOP, 10, 10, 100, 100);
    HWND ch = Make(p, 10, 10, 20, 20);
    // Taken while the child is alive, to show below that drawing through it fails once the window
    // is gone.
    HPS hps = WinGetPS(ch);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    ASSERT_TRUE(WinDestroyWindow(p));
    EXPECT_FALSE(WinIsWindow(0, p));
    EXPECT_FALSE(WinIsWindow(0, ch));  // children go with the parent
    EXPECT_FALSE(WinPostMsg(ch, WM_USER, 0, 0));
    EXPECT_FALSE(WinSetWindowPos(p, HWND_TOP, 0, 0, 5, 5, SWP_SIZE));
    EXPECT_FALSE(WinDestroyWindow(p));
    POINTL ptl = {5, 5};
    GpiMove(hps, &ptl);
    EXPECT_EQ(GpiLine(hps, &ptl), GPI_ERROR);
    WinReleasePS(hps);
    // Starts as nonzero, so the 0 checked below must come from the call in the other thread.
    HPS hpsOther = 1;
    std::thread([&] { hpsOther = WinGetPS(ch); }).join();
    EXPECT_EQ(hpsOther, 0u);
    // A new window does not take over the old handle.
    HWND hNew = Make(HWND_DESKTOP, 0, 0, 5, 5);
    EXPECT_NE(hNew, p);
    EXPECT_NE(hNew, ch);
}

// QW_NEXT leads downwards from the top: c, b, a, then 0. The three children share one rectangle,
// so the point 5, 5 lies in all of them and must find the topmost.
TEST_F(Messaging, LaterSiblingsLieAbove)
{
    HWND p = Make(HWND_DESKTOP, 10, 10, 100, 100);
    HWND a = Make(p, 0, 0, 10, 10);
    HWND b = Make(p, 0, 0, 10, 10);
    HWND c = Make(p, 0, 0, 10, 10);
    EXPECT_EQ(WinQueryWindow(p, QW_TOP), c);
    EXPECT_EQ(WinQueryWindow(c, QW_NEXT), b);
    EXPECT_EQ(WinQueryWindow(b, QW_NEXT), a);
    EXPECT_EQ(WinQueryWindow(a, QW_NEXT), 0u);
    EXPECT_EQ(WinQueryWindow(a, QW_PREV), b);
    POINTL ptl = {5, 5};
    EXPECT_EQ(WinWindowFromPoint(p, &ptl, TRUE), c);
}

}  // namespace

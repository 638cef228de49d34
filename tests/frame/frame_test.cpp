// SPDX-License-Identifier: GPL-3.0-or-later
// The standard window: its making, its layout and look, the notifications
// and the close request it passes to the client, and the clearing of the
// client's background.
#include <stdlib.h>

#include "platform/frame/frame.h"
#include "platform/frame/menu.h"
#include "platform/text/font.h"
#include "tests/frame/fixture.h"

namespace frametest {

namespace {

using Frame = FrameTest;

bool Equal(const RECTL &a, const RECTL &b)
{
    return a.xLeft == b.xLeft && a.yBottom == b.yBottom && a.xRight == b.xRight && a.yTop == b.yTop;
}

TEST(StdWindow, ClientGetsCreateDuringTheCallAndTheFrameStaysHidden)
{
    HAB hab = pmtest::Init();
    WinRegisterClass(
        hab, "frametest.created",
        [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
            Log().push_back(REC{hwnd, msg, LONGFROMMP(mp1), LONGFROMMP(mp2)});
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        },
        0, 0);
    Log().clear();
    ULONG fl = FCF_MAINWINDOW;
    HWND hwndClient = 0;
    HWND hwndFrame = WinCreateStdWindow(HWND_DESKTOP, FS_BORDER, &fl, "frametest.created", "Created", 0, NULLHANDLE,
                                        ID_RESOURCES, &hwndClient);
    ASSERT_NE(hwndFrame, 0u);
    ASSERT_NE(hwndClient, 0u);
    EXPECT_TRUE(SameMessages("during WinCreateStdWindow", Filter(hwndClient, {WM_CREATE}), {{WM_CREATE, 0, 0, ANY}}));
    EXPECT_EQ(WinWindowFromID(hwndFrame, FID_CLIENT), hwndClient);
    EXPECT_EQ(WinQueryWindow(hwndClient, QW_PARENT), hwndFrame);
    EXPECT_EQ(WinQueryWindow(hwndClient, QW_OWNER), hwndFrame);
    EXPECT_FALSE(WinIsWindowVisible(hwndFrame));
    ULONG fs = WinQueryWindowStyle(hwndFrame);
    EXPECT_TRUE(fs & FS_BORDER);
    char sz[32];
    WinQueryWindowText(WinWindowFromID(hwndFrame, FID_TITLEBAR), sizeof sz, sz);
    EXPECT_STREQ(sz, "Created");
    // The frame's text is its title.
    WinSetWindowText(hwndFrame, "Renamed");
    WinQueryWindowText(WinWindowFromID(hwndFrame, FID_TITLEBAR), sizeof sz, sz);
    EXPECT_STREQ(sz, "Renamed");
    WinDestroyWindow(hwndFrame);
    EXPECT_FALSE(WinIsWindow(hab, hwndClient));
}

// The system menu's texts follow the language of the locale variables, the
// first of LC_ALL, LC_MESSAGES and LANG that is set and not empty.
TEST(StdWindow, SystemMenuTextsFollowTheLocale)
{
    HAB hab = pmtest::Init();
    WinRegisterClass(hab, "frametest.locale", WinDefWindowProc, 0, 0);
    const std::vector<std::string> english = {"~Restore", "Mi~nimize", "", "~Close"},
                                   norwegian = {"~Gjenopprett", "~Minimer", "", "~Lukk"};
    const struct {
        const char *pszAll, *pszMessages, *pszLang;  // null: not set
        bool fNorwegian;
    } acase[] = {
        {nullptr, nullptr, nullptr, false},
        {nullptr, nullptr, "nb_NO.UTF-8", true},
        {nullptr, nullptr, "nn_NO", true},
        {nullptr, nullptr, "no", true},
        {nullptr, nullptr, "nbx_NO", false},
        {nullptr, nullptr, "en_GB.UTF-8", false},
        {nullptr, "nb_NO.UTF-8", "en_US.UTF-8", true},
        {nullptr, "C", "nb_NO.UTF-8", false},
        {"C", "nb_NO", "nb_NO", false},
        {"nn_NO@nynorsk", "C", "C", true},
        {"", "", "nb_NO", true},
    };
    for (const auto &c : acase) {
        std::string strCase = std::string("LC_ALL=") + (c.pszAll ? c.pszAll : "(unset)") +
                              " LC_MESSAGES=" + (c.pszMessages ? c.pszMessages : "(unset)") +
                              " LANG=" + (c.pszLang ? c.pszLang : "(unset)");
        const char *apszNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        const char *apszValues[] = {c.pszAll, c.pszMessages, c.pszLang};
        for (int i = 0; i < 3; i++)
            apszValues[i] ? setenv(apszNames[i], apszValues[i], 1) : unsetenv(apszNames[i]);
        ULONG fl = 0x41004817;
        HWND hwndClient = 0;
        HWND hwndFrame = WinCreateStdWindow(HWND_DESKTOP, FS_BORDER, &fl, "frametest.locale", "Locale", 0, NULLHANDLE,
                                            ID_RESOURCES, &hwndClient);
        ASSERT_NE(hwndFrame, 0u) << strCase;
        WinSetWindowPos(hwndFrame, HWND_TOP, 0, 10, 640, 430, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
        ASSERT_TRUE(plat::TestRunUntilIdle());
        HWND hwndSys = WinWindowFromID(hwndFrame, FID_SYSMENU);
        WinSendMsg(hwndSys, plat::MM_OPEN, MPVOID, MPVOID);
        ASSERT_TRUE(plat::TestRunUntilIdle());
        HWND hwndPopup = OpenSubmenu(hwndSys);
        ASSERT_NE(hwndPopup, 0u) << strCase;
        std::vector<std::string> astr;
        for (const plat::MENUITEM &mi : plat::MenuData(hwndPopup)->aItems)
            astr.push_back(mi.strText);
        EXPECT_EQ(astr, c.fNorwegian ? norwegian : english) << strCase;
        WinSendMsg(hwndSys, plat::MM_CANCEL, MPVOID, MPVOID);
        WinDestroyWindow(hwndFrame);
        ASSERT_TRUE(plat::TestRunUntilIdle());
    }
    setenv("LC_ALL", "C", 1);
}

TEST(StdWindow, UnknownClientClassFailsTheWholeWindow)
{
    pmtest::Init();
    ULONG fl = FCF_MAINWINDOW;
    HWND hwndClient = 1234;
    EXPECT_EQ(WinCreateStdWindow(HWND_DESKTOP, FS_BORDER, &fl, "frametest.nosuchclass", "", 0, NULLHANDLE, ID_RESOURCES,
                                 &hwndClient),
              0u);
    EXPECT_EQ(hwndClient, 0u);
}

// Which frame controls the flags make, and where the client ends up.
TEST(StdWindow, FlagsChooseTheFrameControls)
{
    HAB hab = pmtest::Init();
    WinRegisterClass(hab, "frametest.plain", WinDefWindowProc, 0, 0);
    struct CASE {
        const char *pszName;
        ULONG fl, flStyle;
        bool fTitle, fSysMenu, fMinMax, fMenu;
    } acase[] = {
        {"the main window's flags", FCF_MAINWINDOW, FS_BORDER, true, true, true, true},
        {"no flags, no border, shown at once", 0, WS_VISIBLE, false, false, false, false},
        {"title and system menu, dialog border", FCF_TITLEBAR | FCF_SYSMENU, FS_DLGBORDER, true, true, false, false},
        {"menu without its resource", FCF_MENU, FS_BORDER, false, false, false, false},
    };
    for (const CASE &c : acase) {
        HWND hwndClient;
        ULONG fl = c.fl;
        // Resource 43 does not exist: a menu asked for from it is left out.
        HWND hwnd = WinCreateStdWindow(HWND_DESKTOP, c.flStyle, &fl, "frametest.plain", "", 0, NULLHANDLE,
                                       c.fl == FCF_MENU ? 43 : ID_RESOURCES, &hwndClient);
        WinSetWindowPos(hwnd, HWND_TOP, 20, 20, 300, 200, SWP_SIZE | SWP_MOVE);
        EXPECT_EQ(WinWindowFromID(hwnd, FID_TITLEBAR) != 0, c.fTitle) << c.pszName;
        EXPECT_EQ(WinWindowFromID(hwnd, FID_SYSMENU) != 0, c.fSysMenu) << c.pszName;
        EXPECT_EQ(WinWindowFromID(hwnd, FID_MINMAX) != 0, c.fMinMax) << c.pszName;
        EXPECT_EQ(WinWindowFromID(hwnd, FID_MENU) != 0, c.fMenu) << c.pszName;
        EXPECT_EQ(WinIsWindowVisible(hwnd) != 0, (c.flStyle & WS_VISIBLE) != 0) << c.pszName;
        RECTL rclClient;
        WinQueryWindowPos(hwndClient, &rclClient);
        LONG b = (c.flStyle & FS_DLGBORDER) ? 4 : (c.flStyle & FS_BORDER) ? 1 : 0;
        EXPECT_EQ(rclClient.xLeft, b) << c.pszName;
        EXPECT_EQ(rclClient.yBottom, b) << c.pszName;
        EXPECT_EQ(rclClient.xRight, 300 - b) << c.pszName;
        if (!c.fTitle && !c.fMenu) {
            EXPECT_EQ(rclClient.yTop, 200 - b) << c.pszName;
        }
        WinDestroyWindow(hwnd);
    }
    plat::TestRunUntilIdle();
}

// From the top of the 640 x 430 frame: border, title row, menu bar, client.
TEST_F(Frame, ControlsAndClientTileTheFrame)
{
    RECTL rclTitle = ChildPos(FID_TITLEBAR), rclSys = ChildPos(FID_SYSMENU), rclMinMax = ChildPos(FID_MINMAX),
          rclMenu = ChildPos(FID_MENU), rclClient = ChildPos(FID_CLIENT);
    EXPECT_EQ(rclSys.xLeft, 1);
    EXPECT_EQ(rclSys.yTop, 429);
    EXPECT_EQ(rclSys.xRight, rclTitle.xLeft);
    EXPECT_EQ(rclTitle.xRight, rclMinMax.xLeft);
    EXPECT_EQ(rclMinMax.xRight, 639);
    EXPECT_EQ(rclMinMax.xRight - rclMinMax.xLeft, 2 * (rclMinMax.yTop - rclMinMax.yBottom));
    EXPECT_EQ(rclTitle.yTop, 429);
    EXPECT_EQ(rclMenu.yTop, rclTitle.yBottom);
    EXPECT_TRUE(Equal(rclMenu, RECTL{1, rclMenu.yBottom, 639, rclTitle.yBottom}));
    EXPECT_TRUE(Equal(rclClient, RECTL{1, 1, 639, rclMenu.yBottom}));
    // The program's highest control reaches y 379 of the frame.
    EXPECT_GE(rclClient.yTop, 380);
}

TEST_F(Frame, ResizingLaysTheFrameOutAgain)
{
    WinSetWindowPos(hwndFrame, 0, 0, 0, 300, 200, SWP_SIZE);
    Idle();
    RECTL rclClient = ChildPos(FID_CLIENT), rclMenu = ChildPos(FID_MENU), rclMinMax = ChildPos(FID_MINMAX);
    EXPECT_EQ(rclMinMax.xRight, 299);
    EXPECT_EQ(rclMenu.xRight, 299);
    EXPECT_TRUE(Equal(rclClient, RECTL{1, 1, 299, rclMenu.yBottom}));
}

// The look: black border, navy title with white text while active, grey
// when another frame is active, the menu bar grey, the icon on the system menu.
TEST_F(Frame, TitleBarColoursFollowActivation)
{
    RECTL rclTitle = ChildPos(FID_TITLEBAR);
    LONG yDesk = 10 + rclTitle.yBottom + 1;
    EXPECT_EQ(plat::TestPixel(0, 200), 0x000000u);
    EXPECT_EQ(plat::TestPixel(rclTitle.xLeft + 2, yDesk), 0x000080u);
    bool fWhiteText = false;
    for (LONG x = rclTitle.xLeft; x < rclTitle.xRight; x++)
        for (LONG y = 10 + rclTitle.yBottom; y < 10 + rclTitle.yTop; y++)
            fWhiteText |= plat::TestPixel(x, y) == 0xFFFFFF;
    EXPECT_TRUE(fWhiteText);
    EXPECT_EQ(plat::TestPixel(ChildPos(FID_MENU).xRight - 100, 10 + ChildPos(FID_MENU).yBottom + 5), 0xC0C0C0u);

    HWND hwndOther = pmtest::MakeWindow(HWND_DESKTOP, 600, 0, 40, 5);
    ahwndMore.push_back(hwndOther);
    ULONG fl = FCF_TITLEBAR;
    HWND hwndClient2;
    HWND hwnd2 = WinCreateStdWindow(HWND_DESKTOP, FS_BORDER, &fl, "", "Other", 0, NULLHANDLE, 0, &hwndClient2);
    ahwndMore.push_back(hwnd2);
    WinSetWindowPos(hwnd2, HWND_TOP, 500, 0, 100, 40, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
    Idle();
    EXPECT_EQ(plat::TestPixel(rclTitle.xLeft + 2, yDesk), 0x808080u);
    WinSetActiveWindow(HWND_DESKTOP, hwndFrame);
    Idle();
    EXPECT_EQ(plat::TestPixel(rclTitle.xLeft + 2, yDesk), 0x000080u);
}

TEST_F(Frame, SystemMenuShowsTheSmallIcon)
{
    RECTL r = ChildPos(FID_SYSMENU);
    // What the 16 x 16 image draws (12 x 12, inside a clear margin of 2) is
    // centred in the face that the bevel's dark edges leave: 1 pixel in from
    // the left and the top, 2 from the right and the bottom.
    LONG cxFace = r.xRight - r.xLeft - 3, cyFace = r.yTop - r.yBottom - 3;
    LONG x0 = r.xLeft + 1 + (cxFace - 12) / 2 - 2, y0 = 10 + r.yBottom + 2 + (cyFace - 12) / 2 - 2;
    EXPECT_EQ(plat::TestPixel(x0 + 8, y0 + 8), 0xFF0000u);
    EXPECT_EQ(plat::TestPixel(x0 + 2, y0 + 2), 0xFFFF00u);
    EXPECT_EQ(plat::TestPixel(x0 + 3, y0 + 3), 0xFF0000u);
    EXPECT_EQ(plat::TestPixel(x0 + 1, y0 + 1), 0xC0C0C0u) << "the clear margin shows the button face";
}

// The frame's own controls and those the program adds send their
// notifications to the frame, which passes them to the client exactly once,
// though the client hands them back to WinDefWindowProc.
TEST_F(Frame, NotificationsOfOwnedControlsReachTheClient)
{
    HWND hwndRadio = WinCreateWindow(hwndFrame, WC_BUTTON, "x=a", WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON, 36, 306,
                                     38, 18, hwndFrame, HWND_TOP, 155, nullptr, nullptr);
    HWND hwndPush = WinCreateWindow(hwndFrame, WC_BUTTON, "~Sample", WS_VISIBLE | WS_TABSTOP, 18, 210, 70, 30,
                                    hwndFrame, HWND_TOP, 506, nullptr, nullptr);
    SBCDATA sbc = {14, 0, 0, 10, 0, 0, 0};
    HWND hwndScroll = WinCreateWindow(hwndFrame, WC_SCROLLBAR, "scr", WS_VISIBLE | SBS_AUTOSIZE | SBS_AUTOTRACK, 140, 0,
                                      490, 20, hwndFrame, HWND_TOP, 162, &sbc, nullptr);
    Idle();
    Log().clear();
    Click(Centre(hwndRadio));
    Click(Centre(hwndPush));
    RECTL r;
    WinQueryWindowRect(hwndScroll, &r);
    POINTL ptlRight = {r.xRight - 3, r.yTop / 2};
    WinMapWindowPoints(hwndScroll, HWND_DESKTOP, &ptlRight, 1);
    Click(ptlRight);
    Idle();
    std::vector<REC> a = Filter(hwndClient, {WM_COMMAND, WM_CONTROL, WM_HSCROLL});
    EXPECT_TRUE(SameMessages("radio, push button, scroll bar arrow", a,
                             {{WM_CONTROL, 155 | (BN_CLICKED << 16), hwndRadio, BOTH},
                              {WM_COMMAND, 506, CMDSRC_PUSHBUTTON | (TRUE << 16), BOTH},
                              {WM_HSCROLL, 162, 0, MP1},
                              {WM_HSCROLL, 162, (ULONG)SB_ENDSCROLL << 16, BOTH}}));
    if (a.size() == 4) {
        EXPECT_EQ(a[2].mp2 >> 16, (ULONG)SB_LINERIGHT);
    }
}

// The erase: the frame repaints first and asks the client; TRUE clears the
// client's part of the area to the window colour, under a group box too.
TEST_F(Frame, EraseBackgroundComesBeforeTheClientPaint)
{
    HWND hwndBox = WinCreateWindow(hwndFrame, WC_STATIC, "Analog", WS_VISIBLE | SS_GROUPBOX, 140, 20, 490, 150,
                                   hwndFrame, HWND_TOP, 160, nullptr, nullptr);
    ASSERT_NE(hwndBox, 0u);
    struct CASE {
        const char *pszName;
        BOOL fErase;
        uint32_t ulInside;
    } acase[] = {{"client answers TRUE", TRUE, 0xC0C0C0}, {"client answers FALSE", FALSE, 0xFF0000}};
    for (const CASE &c : acase) {
        Behaviour().fErase = c.fErase;
        Idle();
        // Red over the client, then an invalid area of the frame: part over
        // the group box, part beside it.
        HPS hps = WinGetPS(hwndClient);
        RECTL rclAll = {0, 0, 638, 400};
        WinFillRect(hps, &rclAll, CLR_RED);
        WinReleasePS(hps);
        Log().clear();
        RECTL rcl = {100, 100, 200, 150};
        WinInvalidateRect(hwndFrame, &rcl, TRUE);
        Idle();
        std::vector<REC> a = Filter(hwndClient, {WM_ERASEBACKGROUND, WM_PAINT});
        EXPECT_TRUE(SameMessages(c.pszName, a, {{WM_ERASEBACKGROUND, 0, 0, ANY}, {WM_PAINT, 0, 0, ANY}}));
        if (!a.empty()) {
            EXPECT_NE(a[0].mp1, 0u) << c.pszName << ": a presentation space";
        }
        // Desktop (x, y) = frame (x, y + 10).
        EXPECT_EQ(plat::TestPixel(120, 130), c.ulInside) << c.pszName << ": beside the group box";
        EXPECT_EQ(plat::TestPixel(160, 130), c.ulInside) << c.pszName << ": inside the group box";
        EXPECT_EQ(plat::TestPixel(90, 130), 0xFF0000u) << c.pszName << ": outside the invalid area";
        EXPECT_EQ(plat::TestPixel(150, 165), 0xFF0000u) << c.pszName << ": above the invalid area";
    }
}

// The rectangle of WM_ERASEBACKGROUND is the client's part of the area, in
// client coordinates: a client that fills only that rectangle itself sees it.
MRESULT RectClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_ERASEBACKGROUND) {
        *static_cast<RECTL *>(WinQueryWindowPtr(hwnd, QWL_USER)) = *static_cast<RECTL *>(mp2);
        return MRFROMLONG(FALSE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST(StdWindow, EraseRectangleIsInClientCoordinates)
{
    HAB hab = pmtest::Init();
    WinRegisterClass(hab, "frametest.rect", RectClientProc, 0, 0);
    ULONG fl = FCF_MAINWINDOW;
    HWND hwndClient;
    HWND hwnd = WinCreateStdWindow(HWND_DESKTOP, FS_BORDER, &fl, "frametest.rect", "", 0, NULLHANDLE, ID_RESOURCES,
                                   &hwndClient);
    RECTL rclSeen = {0, 0, 0, 0};
    WinSetWindowPtr(hwndClient, QWL_USER, &rclSeen);
    WinSetWindowPos(hwnd, HWND_TOP, 0, 10, 640, 430, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    // Reaching from below the client into the menu bar.
    RECTL rclClient;
    WinQueryWindowPos(hwndClient, &rclClient);
    RECTL rcl = {-5, rclClient.yTop - 20, 50, rclClient.yTop + 5};
    WinInvalidateRect(hwnd, &rcl, TRUE);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    EXPECT_TRUE(Equal(rclSeen, RECTL{0, rclClient.yTop - 21, 49, rclClient.yTop - 1}))
        << rclSeen.xLeft << "," << rclSeen.yBottom << "," << rclSeen.xRight << "," << rclSeen.yTop;
    WinDestroyWindow(hwnd);
}

// The close request reaches the client as WM_CLOSE, whichever way it comes;
// the client then posts WM_QUIT.
TEST_F(Frame, CloseRequestsReachTheClient)
{
    struct CASE {
        const char *pszName;
        void (*pfn)(HWND hwndFrame);
    } acase[] = {
        {"system menu Close by mouse",
         [](HWND hwndFrame) {
             HWND hwndSys = WinWindowFromID(hwndFrame, FID_SYSMENU);
             Click(Centre(hwndSys));
             ASSERT_TRUE(plat::TestRunUntilIdle());
             HWND hwndPopup = OpenSubmenu(hwndSys);
             ASSERT_NE(hwndPopup, 0u);
             Click(MenuItemPoint(hwndPopup, SC_CLOSE));
         }},
        {"system menu Close by keyboard",
         [](HWND) {
             Keys({"Alt+Space", "=c"});
         }},
        {"Alt+F4, the system menu's accelerator", [](HWND) { Keys({"Alt+F4"}); }},
        {"the host's close request", [](HWND) { plat::TestCloseRequest(); }},
    };
    for (const CASE &c : acase) {
        Log().clear();
        ULONG cQuit = plat::TestQuitCount();
        c.pfn(hwndFrame);
        Idle();
        EXPECT_TRUE(SameMessages(c.pszName, Filter(hwndClient, {WM_CLOSE, WM_COMMAND, WM_SYSCOMMAND}),
                                 {{WM_CLOSE, 0, 0, ANY}}));
        EXPECT_EQ(plat::TestQuitCount(), cQuit + 1) << c.pszName;
        EXPECT_EQ(OpenSubmenu(WinWindowFromID(hwndFrame, FID_SYSMENU)), 0u) << c.pszName;
    }
}

// Minimize and hide go to the host display; for the window tree they are
// system commands that close nothing.
TEST_F(Frame, MinMaxButtonsSendSystemCommands)
{
    HWND hwndMinMax = WinWindowFromID(hwndFrame, FID_MINMAX);
    RECTL r;
    WinQueryWindowRect(hwndMinMax, &r);
    std::vector<REC> aSeen;
    plat::TestSetMsgHook([](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
        if (msg == WM_SYSCOMMAND) Log().push_back(REC{hwnd, msg, LONGFROMMP(mp1), LONGFROMMP(mp2)});
    });
    for (LONG i = 0; i < 2; i++) {
        POINTL ptl = {r.yTop * i + r.yTop / 2, r.yTop / 2};
        WinMapWindowPoints(hwndMinMax, HWND_DESKTOP, &ptl, 1);
        Click(ptl);
    }
    Idle();
    plat::TestSetMsgHook(nullptr);
    EXPECT_TRUE(SameMessages("minimize, then hide", Filter(hwndFrame, {WM_SYSCOMMAND}),
                             {{WM_SYSCOMMAND, SC_MINIMIZE, CMDSRC_MENU | (TRUE << 16), BOTH},
                              {WM_SYSCOMMAND, SC_HIDE, CMDSRC_MENU | (TRUE << 16), BOTH}}));
    EXPECT_TRUE(Filter(hwndClient, {WM_CLOSE}).empty());
    EXPECT_TRUE(WinIsWindowVisible(hwndFrame));
}

}  // namespace

}  // namespace frametest

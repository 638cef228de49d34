// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/frame/fixture.h"

#include <chrono>
#include <sstream>

#include "platform/frame/menu.h"

namespace frametest {

namespace {

// Drives the frame tests: a client window procedure and a dialog procedure record what they
// receive in one shared log and take their answers from one shared set of settings. SetUp resets
// those settings, builds and shows the main window and empties the log, so that a test reads only
// what its own input caused. The input helpers turn windows, menu items and key names into
// simulated clicks and keys; after running the queue idle, a test picks records by window and
// compares them with a table. Dialog initialisation stores the handle that both the watchdog
// thread and TearDown use.
MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Log().push_back(REC{hwnd, msg, LONGFROMMP(mp1), LONGFROMMP(mp2)});
    switch (msg) {
        case WM_ERASEBACKGROUND:
            return MRFROMLONG(Behaviour().fErase);
        case WM_PAINT: {
            RECTL rcl;
            // The begin and end pair validates the update region, without which WM_PAINT would
            // keep coming; the hook runs after painting has ended.
            WinEndPaint(WinBeginPaint(hwnd, NULLHANDLE, &rcl));
            if (Behaviour().pfnClientPaint) Behaviour().pfnClientPaint();
            return 0;
        }
        case WM_CLOSE:
            // Only posts WM_QUIT and leaves the window alive, so one test can request closing
            // several times on the same frame.
            WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
            return 0;
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == CMD_RUNDIALOG) {
                HWND hwndDlg =
                    WinLoadDlg(HWND_DESKTOP, hwnd, TestDlgProc, NULLHANDLE, IDD_TEST, Behaviour().pCreateParams);
                // Does not return until the dialog ends, so whatever sent this command waits for
                // the whole modal run.
                Behaviour().ulDlgResult = WinProcessDlg(hwndDlg);
                return 0;
            }
            break;
    }
    // Notifications go back to WinDefWindowProc, and so to the frame, on purpose.
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

std::string Name(ULONG msg)
{
    switch (msg) {
        case WM_CREATE:
            return "WM_CREATE";
        case WM_COMMAND:
            return "WM_COMMAND";
        case WM_SYSCOMMAND:
            return "WM_SYSCOMMAND";
        case WM_PAINT:
            return "WM_PAINT";
        case WM_CLOSE:
            return "WM_CLOSE";
        case WM_CONTROL:
            return "WM_CONTROL";
        case WM_HSCROLL:
            return "WM_HSCROLL";
        case WM_INITDLG:
            return "WM_INITDLG";
        case WM_ERASEBACKGROUND:
            return "WM_ERASEBACKGROUND";
        case WM_BUTTON1DOWN:
            return "WM_BUTTON1DOWN";
        case WM_BUTTON1UP:
            return "WM_BUTTON1UP";
        case WM_CHAR:
            return "WM_CHAR";
    }
    std::ostringstream os;
    os << "0x" << std::hex << msg;
    return os.str();
}

}  // namespace

std::vector<REC> &Log()
{
    static std::vector<REC> log;
    return log;
}

std::vector<REC> Filter(HWND hwnd, std::initializer_list<ULONG> amsg)
{
    std::vector<REC> a;
    for (const REC &r : Log())
        if (r.hwnd == hwnd)
            for (ULONG m : amsg)
                if (r.msg == m) a.push_back(r);
    return a;
}

::testing::AssertionResult SameMessages(const std::string &strScenario, const std::vector<REC> &aActual,
                                        const std::vector<EXPECT> &aExpected)
{
    bool fSame = aActual.size() == aExpected.size();
    // Equal sizes are checked first, which keeps both indexes in range.
    for (size_t i = 0; fSame && i < aActual.size(); i++) {
        const EXPECT &e = aExpected[i];
        const REC &a = aActual[i];
        // The message number must match in every case, a parameter only when its bit is set:
        // {WM_HSCROLL, 162, 0, MP1} needs mp1 to be 162 and accepts any mp2.
        fSame = a.msg == e.msg && (!(e.fCheck & MP1) || a.mp1 == e.mp1) && (!(e.fCheck & MP2) || a.mp2 == e.mp2);
    }
    if (fSame) return ::testing::AssertionSuccess();
    std::ostringstream os;
    os << "scenario \"" << strScenario << "\"\n  got:     ";
    for (const REC &a : aActual)
        os << " " << Name(a.msg) << "(" << std::hex << a.mp1 << ", " << a.mp2 << ")";
    os << "\n  expected:";
    for (const EXPECT &e : aExpected) {
        os << " " << Name(e.msg) << "(";
        if (e.fCheck & MP1)
            os << std::hex << e.mp1;
        else
            os << "*";
        os << ", ";
        if (e.fCheck & MP2)
            os << std::hex << e.mp2;
        else
            os << "*";
        os << ")";
    }
    return ::testing::AssertionFailure() << os.str();
}

BEHAVIOUR &Behaviour()
{
    static BEHAVIOUR b;
    return b;
}

void ResetBehaviour()
{
    // Fields are set one by one because the atomic member rules out assigning a fresh struct; a
    // new field needs its line here too.
    BEHAVIOUR &b = Behaviour();
    b.fErase = TRUE;
    b.fInitDlgResult = FALSE;
    b.pfnInitDlg = nullptr;
    b.pfnClientPaint = nullptr;
    b.idDestroy = 0;
    b.ulDlgResult = 0;
    b.hwndDlg = 0;
    b.pCreateParams = nullptr;
}

MRESULT TestDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
        case WM_INITDLG:
            Log().push_back(REC{hwnd, msg, LONGFROMMP(mp1), LONGFROMMP(mp2)});
            // Stored before the callback runs, so that the callback can already rely on it.
            Behaviour().hwndDlg = hwnd;
            if (Behaviour().pfnInitDlg) Behaviour().pfnInitDlg(hwnd);
            return MRFROMLONG(Behaviour().fInitDlgResult);
        case WM_COMMAND:
            Log().push_back(REC{hwnd, msg, LONGFROMMP(mp1), LONGFROMMP(mp2)});
            // An idDestroy of 0 turns this off. Returning at once keeps the destroyed window away
            // from the default procedure.
            if (Behaviour().idDestroy && SHORT1FROMMP(mp1) == Behaviour().idDestroy) {
                WinDestroyWindow(hwnd);
                return 0;
            }
            break;
        case WM_CLOSE:
        case WM_SYSCOMMAND:
        case WM_CHAR:
            Log().push_back(REC{hwnd, msg, LONGFROMMP(mp1), LONGFROMMP(mp2)});
            break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

POINTL Centre(HWND hwnd)
{
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    // The window's own rectangle starts at 0, 0, so halves suffice: 38 x 18 gives (19, 9) before
    // mapping to the desktop.
    POINTL ptl = {r.xRight / 2, r.yTop / 2};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &ptl, 1);
    return ptl;
}

POINTL MenuItemPoint(HWND hwndMenu, USHORT id)
{
    const plat::MENU *pm = plat::MenuData(hwndMenu);
    // Stays (-1, -1) when the window is no menu or has no such item.
    POINTL ptl = {-1, -1};
    if (!pm) return ptl;
    for (const plat::MENUITEM &mi : pm->aItems) {
        if (mi.id != id) continue;
        ptl = POINTL{(mi.rcl.xLeft + mi.rcl.xRight) / 2, (mi.rcl.yBottom + mi.rcl.yTop) / 2};
        WinMapWindowPoints(hwndMenu, HWND_DESKTOP, &ptl, 1);
        break;
    }
    return ptl;
}

HWND OpenSubmenu(HWND hwndBar)
{
    HWND hwnd = WinQueryWindow(HWND_DESKTOP, QW_TOP);
    return (hwnd && WinQueryWindow(hwnd, QW_OWNER) == hwndBar && plat::MenuData(hwnd)) ? hwnd : 0;
}

void Click(POINTL ptl) { plat::TestClick(ptl.x, ptl.y); }

void Keys(std::initializer_list<PCSZ> apszKeys)
{
    for (PCSZ psz : apszKeys) {
        // "=c" types the text c, while "Alt+F4" is pressed as a named key.
        if (psz[0] == '=')
            plat::TestType(psz + 1);
        else
            EXPECT_TRUE(plat::TestKey(psz)) << psz;
    }
}

// The flags are declared before m_thread, so they are initialised before the thread reads them.
Watchdog::Watchdog()
    : m_thread([this] {
          auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
          while (!m_fDone && std::chrono::steady_clock::now() < deadline)
              std::this_thread::sleep_for(std::chrono::milliseconds(10));
          if (m_fDone) return;
          m_fFired = true;
          WinPostMsg(Behaviour().hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPVOID);
      })
{
}

Watchdog::~Watchdog()
{
    // Must precede the join, which otherwise would wait out the rest of the five seconds.
    m_fDone = true;
    m_thread.join();
}

void FrameTest::SetUp()
{
    HAB hab = pmtest::Init();
    WinRegisterClass(hab, "frametest.client", ClientProc, 0, 0);
    ResetBehaviour();
    // Drains messages left from before this test, so the clear below drops their records too.
    Idle();
    Log().clear();
    ULONG fl = FCF_MAINWINDOW;
    hwndFrame = WinCreateStdWindow(HWND_DESKTOP, FS_BORDER, &fl, "frametest.client", "Frame test", 0, NULLHANDLE,
                                   ID_RESOURCES, &hwndClient);
    ASSERT_NE(hwndFrame, 0u);
    WinSetWindowPos(hwndFrame, HWND_TOP, 0, 10, 640, 430, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
    Idle();
    Log().clear();
}

void FrameTest::TearDown()
{
    // ClientProc does not destroy a dialog after its modal run, so the last one loaded goes here.
    if (HWND h = Behaviour().hwndDlg) WinDestroyWindow(h);
    for (HWND h : ahwndMore)
        WinDestroyWindow(h);
    WinDestroyWindow(hwndFrame);
    WinSetFocus(HWND_DESKTOP, NULLHANDLE);
    plat::TestRunUntilIdle();
}

// A failed assertion returns from Idle only; the calling test carries on.
void FrameTest::Idle() { ASSERT_TRUE(plat::TestRunUntilIdle()); }

RECTL FrameTest::ChildPos(USHORT id)
{
    RECTL r = {0, 0, 0, 0};
    WinQueryWindowPos(WinWindowFromID(hwndFrame, id), &r);
    return r;
}

}  // namespace frametest

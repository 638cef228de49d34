// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up of the frame tests: the test resources' ids, a recording
// client class and dialog procedure writing one log, expected message
// tables, and a fixture holding a main window made as the program makes it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "platform/os.h"
#include "platform/testapi.h"
#include "tests/support/pmtest.h"

namespace frametest {

constexpr USHORT ID_RESOURCES = 42;
// The frame creation flags of the program's main window.
constexpr ULONG FCF_MAINWINDOW = 0x41004817;
constexpr USHORT IDM_FILE = 501, IDM_SAVE = 502, IDM_SAVEAS = 503, IDM_LOAD = 504, IDM_CONFIGURE = 505,
                 IDM_SAMPLE = 506, IDM_HELP = 507, IDM_ZOOM = 600;
constexpr USHORT IDD_TEST = 300, IDD_FAR = 301;
constexpr USHORT IDC_GRID_BOX = 201, IDC_DX_LABEL = 206, IDC_DX = 209, IDC_DY = 210, IDC_TOPSPEED = 211,
                 IDC_ADJUSTABLE = 212, IDC_NOP = 213, IDC_RATE_BOX = 202, IDC_APPLY = 217, IDC_OK = 216,
                 IDC_CANCEL = 218;
// A command the test client answers by running the test dialog modally.
constexpr USHORT CMD_RUNDIALOG = 700;
// Palette indexes of the test icon's colours.
constexpr BYTE ICON_BLUE = 9, ICON_RED = 12, ICON_YELLOW = 14;

// One message as a recording procedure received it; parameters as 32 bits.
struct REC {
    HWND hwnd;
    ULONG msg;
    ULONG mp1;
    ULONG mp2;
};

// An expected message: which parameters matter.
enum { ANY = 0, MP1 = 1, MP2 = 2, BOTH = 3 };
struct EXPECT {
    ULONG msg;
    ULONG mp1;
    ULONG mp2;
    int fCheck;
};

std::vector<REC> &Log();
// The messages of hwnd in the log whose numbers are in the filter, in order.
std::vector<REC> Filter(HWND hwnd, std::initializer_list<ULONG> amsg);
// Compares messages with a table; on a difference, names the scenario and
// shows both sequences.
::testing::AssertionResult SameMessages(const std::string &strScenario, const std::vector<REC> &aActual,
                                        const std::vector<EXPECT> &aExpected);

// What the client and the dialog procedure do; reset by the fixture.
struct BEHAVIOUR {
    BOOL fErase = TRUE;                          // the answer to WM_ERASEBACKGROUND
    BOOL fInitDlgResult = FALSE;                 // the answer to WM_INITDLG
    void (*pfnInitDlg)(HWND hwndDlg) = nullptr;  // called on WM_INITDLG
    void (*pfnClientPaint)() = nullptr;          // called on the client's WM_PAINT
    USHORT idDestroy = 0;                        // a dialog command that destroys the dialog
    ULONG ulDlgResult = 0;                       // what the last modal run returned
    std::atomic<HWND> hwndDlg{0};                // the last dialog loaded (the watchdog reads it)
    PVOID pCreateParams = nullptr;
};
BEHAVIOUR &Behaviour();
void ResetBehaviour();

MRESULT TestDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// A desktop point in the middle of a window, and of a menu item (by id) of
// a menu window.
POINTL Centre(HWND hwnd);
POINTL MenuItemPoint(HWND hwndMenu, USHORT id);
// The open submenu: the topmost window of the desktop when it is a menu
// owned by hwndBar; else 0.
HWND OpenSubmenu(HWND hwndBar);

void Click(POINTL ptl);
void Keys(std::initializer_list<PCSZ> apszKeys);  // names as TestKey takes them; "=text" types text

// Cancels the dialog of Behaviour().hwndDlg when a modal run outlasts its
// input, so that a failing test ends instead of waiting for ever.
class Watchdog {
public:
    Watchdog();
    ~Watchdog();
    bool Fired() const { return m_fFired; }

private:
    std::atomic<bool> m_fDone{false}, m_fFired{false};
    std::thread m_thread;
};

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void Idle();
    // The frame's rectangle of a child window, by id.
    RECTL ChildPos(USHORT id);

    HWND hwndFrame = 0;
    HWND hwndClient = 0;
    std::vector<HWND> ahwndMore;  // other top-level windows to destroy
};

}  // namespace frametest

// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/controls/fixture.h"

#include <cstdio>

namespace ctltest {

// Builds the notifications a test expects and gathers those the owner window received, so that the
// two can be compared as ordered lists. SetUp makes the owner and empties the message log, Make
// puts controls on the owner, and Idle lets input take effect before TakeNotes filters the log.
// TakeNotes empties the whole log, WM_CHAR records included, so BubbledKeys has to be read before
// it. PlayHeld repeats this cycle for each step of a timed pointer sequence.
NOTE Command(USHORT id, bool fPointer)
{
    return NOTE{WM_COMMAND, id, (ULONG)CMDSRC_PUSHBUTTON | ((ULONG)(fPointer ? 1 : 0) << 16)};
}

NOTE Control(USHORT id, USHORT usCode, ULONG mp2) { return NOTE{WM_CONTROL, (ULONG)id | ((ULONG)usCode << 16), mp2}; }

NOTE HScroll(USHORT id, SHORT sPos, USHORT usCmd)
{
    return NOTE{WM_HSCROLL, id, (ULONG)(USHORT)sPos | ((ULONG)usCmd << 16)};
}

std::string Describe(const std::vector<NOTE> &a)
{
    std::string s = "[";
    for (const NOTE &n : a) {
        char sz[80];
        const char *pszMsg = n.msg == WM_COMMAND ? "COMMAND" : n.msg == WM_CONTROL ? "CONTROL" : "HSCROLL";
        // The low word of mp2 is printed as a signed SHORT because scroll positions can be
        // negative: HScroll packs -5 as 0xFFFB, and the cast turns it back into -5.
        snprintf(sz, sizeof sz, " %s(%u:%u, %d:%u)", pszMsg, n.mp1 & 0xFFFF, n.mp1 >> 16, (SHORT)(n.mp2 & 0xFFFF),
                 n.mp2 >> 16);
        s += sz;
    }
    return s + " ]";
}

void ControlTest::SetUp()
{
    hwndOwner = pmtest::MakeWindow(HWND_DESKTOP, 0, 0, 640, 480, CLR_PALEGRAY);
    ASSERT_NE(hwndOwner, 0u);
    Idle();
    pmtest::Clear();
}

void ControlTest::TearDown()
{
    // Destroying the owner also destroys the controls still on it, so a test may leave its last
    // control in place.
    WinDestroyWindow(hwndOwner);
    Idle();
    pmtest::Clear();
}

HWND ControlTest::Make(PCSZ pszClass, PCSZ pszText, ULONG flStyle, LONG x, LONG y, LONG cx, LONG cy, USHORT id,
                       PVOID pCtlData)
{
    HWND hwnd = WinCreateWindow(hwndOwner, pszClass, pszText, flStyle, x, y, cx, cy, hwndOwner, HWND_TOP, id, pCtlData,
                                nullptr);
    EXPECT_NE(hwnd, 0u) << "creating control " << id;
    return hwnd;
}

void ControlTest::Idle() { ASSERT_TRUE(plat::TestRunUntilIdle()); }

void ControlTest::PlayHeld(const std::string &strScenario, LONG y, const std::vector<HELDSTEP> &asteps,
                           const std::function<void(LONG)> &setpos,
                           const std::function<std::vector<NOTE>(const std::vector<LONG> &)> &notes)
{
    plat::TestAdvanceClock(0);
    for (size_t i = 0; i < asteps.size(); i++) {
        const HELDSTEP &s = asteps[i];
        switch (s.kind) {
            case PRESS:
                plat::TestPress(s.l, y);
                break;
            case MOVE:
                plat::TestMouseMove(s.l, y);
                break;
            case RELEASE:
                plat::TestRelease(s.l, y);
                break;
            case WAIT:
                plat::TestAdvanceClock((ULONG)s.l);
                break;
            case SETPOS:
                setpos(s.l);
                break;
        }
        Idle();
        // The expected list is built after the step has run, so a callback that uses the control's
        // position sees the one a SETPOS step has just set.
        EXPECT_NOTES(strScenario + ", step " + std::to_string(i + 1), TakeNotes(), notes(s.aHeard));
    }
}

std::vector<NOTE> ControlTest::TakeNotes()
{
    std::vector<NOTE> a;
    for (const pmtest::MSGREC &m : pmtest::Log())
        if (m.hwnd == hwndOwner && (m.msg == WM_COMMAND || m.msg == WM_CONTROL || m.msg == WM_HSCROLL))
            a.push_back(NOTE{m.msg, (ULONG)LONGFROMMP(m.mp1), (ULONG)LONGFROMMP(m.mp2)});
    pmtest::Clear();
    return a;
}

std::vector<ULONG> ControlTest::BubbledKeys()
{
    std::vector<ULONG> a;
    for (const pmtest::MSGREC &m : pmtest::Log())
        if (m.hwnd == hwndOwner && m.msg == WM_CHAR) a.push_back((ULONG)LONGFROMMP(m.mp2));
    return a;
}

}  // namespace ctltest

// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up for the control tests: a top-level owner window that records
// every message, controls created on it, and the notifications it received.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/os.h"
#include "platform/testapi.h"
#include "tests/support/pmtest.h"

namespace ctltest {

// A notification as the owner received it; mp1 and mp2 as 32-bit values.
struct NOTE {
    ULONG msg;
    ULONG mp1;
    ULONG mp2;
    bool operator==(const NOTE &o) const { return msg == o.msg && mp1 == o.mp1 && mp2 == o.mp2; }
};

NOTE Command(USHORT id, bool fPointer);
NOTE Control(USHORT id, USHORT usCode, ULONG mp2);
NOTE HScroll(USHORT id, SHORT sPos, USHORT usCmd);

std::string Describe(const std::vector<NOTE> &a);

// A step of a pointer held on a control: press, move or release at x, wait
// (the window timers' clock moves on by that many ms), or set the control's
// position as its owner would; then what the owner hears, in the terms of
// the test (the commands of a scroll bar, the increments of a slider).
enum HELD { PRESS, MOVE, RELEASE, WAIT, SETPOS };
struct HELDSTEP {
    HELD kind;
    LONG l;  // x for PRESS, MOVE and RELEASE; ms for WAIT; the position for SETPOS
    std::vector<LONG> aHeard;
};

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A visible control on the owner, which covers the whole desktop, so that
    // the control's coordinates are desktop coordinates.
    HWND Make(PCSZ pszClass, PCSZ pszText, ULONG flStyle, LONG x, LONG y, LONG cx, LONG cy, USHORT id,
              PVOID pCtlData = nullptr);
    // Runs the queue until idle and fails the test if it does not get there.
    void Idle();
    // WM_COMMAND, WM_CONTROL and WM_HSCROLL that reached the owner, then forgets them.
    std::vector<NOTE> TakeNotes();
    // The WM_CHAR messages that bubbled up to the owner since the last TakeNotes (their mp2).
    std::vector<ULONG> BubbledKeys();
    // Plays the steps with the pointer on row y, each followed by a run until
    // idle and a check that the owner heard notes(step's aHeard); SETPOS
    // steps call setpos. The timers' clock moves only with WAIT steps.
    void PlayHeld(const std::string &strScenario, LONG y, const std::vector<HELDSTEP> &asteps,
                  const std::function<void(LONG)> &setpos,
                  const std::function<std::vector<NOTE>(const std::vector<LONG> &)> &notes);

    HWND hwndOwner = 0;
};

// The checks of a control's notifications after a named scenario.
#define EXPECT_NOTES(scenario, actual, expected)                                                              \
    EXPECT_TRUE((actual) == (expected)) << "scenario: " << (scenario) << "\n  got:      " << Describe(actual) \
                                        << "\n  expected: " << Describe(expected)

// Whether a desktop pixel is dark enough to be text.
inline bool IsInk(uint32_t ulRgb) { return (ulRgb & 0xFF) < 0x70 && ((ulRgb >> 8) & 0xFF) < 0x70; }

}  // namespace ctltest

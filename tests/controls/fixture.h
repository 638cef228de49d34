// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up for the control tests: a top-level owner window that records
// every message, controls created on it, and the notifications it received.
#pragma once

#include <gtest/gtest.h>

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

    HWND hwndOwner = 0;
};

// The checks of a control's notifications after a named scenario.
#define EXPECT_NOTES(scenario, actual, expected)                                                              \
    EXPECT_TRUE((actual) == (expected)) << "scenario: " << (scenario) << "\n  got:      " << Describe(actual) \
                                        << "\n  expected: " << Describe(expected)

// Whether a desktop pixel is dark enough to be text.
inline bool IsInk(uint32_t ulRgb) { return (ulRgb & 0xFF) < 0x70 && ((ulRgb >> 8) & 0xFF) < 0x70; }

}  // namespace ctltest

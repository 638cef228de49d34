// SPDX-License-Identifier: GPL-3.0-or-later
// The windows the navigation and the search talk to, on the headless display:
// a recording frame window, the real scroll bar, slider and entry fields, and
// two recording windows as the panes, with every message the window
// procedures receive recorded.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/os.h"

namespace viewtest {

struct MSG {
    HWND hwnd;
    ULONG msg;
    ULONG mp1;
    ULONG mp2;
    bool operator==(const MSG &other) const = default;
};

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A buffer of cb zeros, as the Configure dialog leaves it.
    void SetBuffer(LONG cb);
    // Sets the view fields as the navigation would have left them.
    void SetView(LONG lZoom, LONG lViewStart, ULONG lCursor);

    // Delivers what was posted, after checking that no message reached the
    // scroll bar or the slider before (none was sent).
    void Deliver();
    // The scroll bar and slider messages of the last Deliver, in order.
    std::vector<MSG> ControlMessages() const;
    // WM_PAINT messages the frame window got in the last Deliver.
    int Paints() const;

    // Whether the cursor bar's column at ulOffset stands inverted in the
    // Digital pane's window.
    bool ColumnInverted(ULONG ulOffset) const;

    std::vector<BYTE> m_abBuffer;
    std::vector<MSG> m_aDelivered;
};

// The messages that set the controls.
MSG SetScrollBarMsg(LONG lPos, LONG lLast);
MSG SetThumbSizeMsg(LONG lTotal);
MSG SetPosMsg(LONG lPos);
MSG SetArmMsg(LONG lArm);

}  // namespace viewtest

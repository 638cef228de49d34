// SPDX-License-Identifier: GPL-3.0-or-later
// The client window's dispatch: each message to its handler, the answers,
// and the Sample command with and without a buffer.
#include <gtest/gtest.h>

#include <string>

#include "app/client.h"
#include "common/ids.h"
#include "common/state.h"
#include "platform/testapi.h"
#include "tests/app/mainwindow.h"

namespace {

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        hwndClient = apptest::StartMainWindow();
        ASSERT_TRUE(plat::TestRunUntilIdle());
    }
    MRESULT Send(ULONG msg, MPARAM mp1, MPARAM mp2) { return WinSendMsg(hwndClient, msg, mp1, mp2); }
    HWND hwndClient;
};

TEST_F(Dispatch, AnswersZeroTrueOrTheDefault)
{
    EXPECT_EQ(LONGFROMMR(Send(WM_CREATE, 0, 0)), 0u);
    EXPECT_EQ(LONGFROMMR(Send(WM_DESTROY, 0, 0)), 0u);
    EXPECT_EQ(LONGFROMMR(Send(WM_ERASEBACKGROUND, 0, 0)), 1u);
    EXPECT_EQ(LONGFROMMR(Send(WM_HELP, 0, 0)), 0u);
    EXPECT_EQ(LONGFROMMR(Send(WM_COMMAND, MPFROMSHORT(IDM_SAVEAS), MPFROM2SHORT(CMDSRC_MENU, 0))), 0u);
}

TEST_F(Dispatch, ZoomIdsWithoutAMenuItemStillReachTheZoom)
{
    struct CASE {
        USHORT usCmd;
        LONG lZoom;
    } acase[] = {{602, 2}, {607, 7}, {620, 20}, {621, 20}, {600, 20}, {601, 1}};
    for (const CASE &c : acase) {
        Send(WM_COMMAND, MPFROMSHORT(c.usCmd), MPFROM2SHORT(CMDSRC_MENU, 0));
        EXPECT_EQ(appstate.lZoom, c.lZoom) << c.usCmd;
    }
}

TEST_F(Dispatch, ControlsReachTheirHandlers)
{
    Send(WM_CONTROL, MPFROM2SHORT(IDC_PATTERN + 3 * 4 + 1, BN_CLICKED), 0);
    EXPECT_EQ(appstate.flCare, 1u << 4);
    EXPECT_EQ(appstate.flPattern, 1u << 4);
    Send(WM_CONTROL, MPFROM2SHORT(IDC_MODE_RANGE, 99), 0);  // whatever the code
    EXPECT_EQ(appstate.bSearchMode, 1);
    Send(WM_CONTROL, MPFROM2SHORT(IDC_ENTRY_A, 4), 0);
    EXPECT_EQ(appstate.bSearchMode, 1);
    Send(WM_CONTROL, MPFROM2SHORT(IDC_SLIDER, SLN_CHANGE), MPFROMLONG(40));
    EXPECT_EQ(appstate.lCursor, 40u);
    EXPECT_EQ(appstate.fCursorShown, 1);
    Send(WM_CONTROL, MPFROM2SHORT(IDC_SLIDER, SLN_KILLFOCUS), 0);
    EXPECT_EQ(appstate.fCursorShown, 0);
}

TEST_F(Dispatch, CloseRequestPostsQuitOnce)
{
    ULONG cBefore = plat::TestQuitCount();
    Send(WM_CLOSE, 0, 0);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    EXPECT_EQ(plat::TestQuitCount(), cBefore + 1);
}

TEST_F(Dispatch, SampleWithoutABufferDoesNothing)
{
    appstate.fCursorShown = 1;  // a repaint would clear it
    Send(WM_COMMAND, MPFROMSHORT(IDM_SAMPLE), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
    EXPECT_EQ(appstate.fCursorShown, 1);
    EXPECT_EQ(plat::TestLastBurst().cBursts, 0u);
    appstate.fCursorShown = 0;
}

TEST_F(Dispatch, SampleFillsTheBufferAndBothPanesShowIt)
{
    // A file device of known bytes on port 0x300: 0, 1, 2, ... 255, 0, ...
    std::string strError;
    ASSERT_TRUE(plat::TestUseBenchText("0x300 file ramp.bin\n", "ramp.bench", TEST_DATA_DIR "/app", &strError))
        << strError;
    ResizeBuffer(1024);
    appstate.usIoPort = 0x300;
    for (int i = 0; i < 2; i++) {
        // The menu item and the push button act alike.
        USHORT usSource = i == 0 ? CMDSRC_MENU : CMDSRC_PUSHBUTTON;
        Send(WM_COMMAND, MPFROMSHORT(IDM_SAMPLE), MPFROM2SHORT(usSource, 0));
        ASSERT_TRUE(plat::TestRunUntilIdle());
        EXPECT_EQ(plat::TestLastBurst().ulCount, 1024u);
        for (LONG k = 0; k < 1024; k++)
            ASSERT_EQ(appstate.pbBuffer[k], (BYTE)(k + 1024 * i)) << k;
    }
    EXPECT_EQ(appstate.lViewStart, 0);
    // Sample 200 (value 200) at x 203: level y = 200 / 2 + 3 in the Analog
    // pane; its bit 3 is 1, so y = 18 * 3 + 10 in the Digital pane.
    EXPECT_EQ(apptest::AnalogPel(203, 103), 0x000000u);
    EXPECT_EQ(apptest::DigitalPel(203, 64), 0x000000u);
    EXPECT_NE(apptest::DigitalPel(203, 57), 0x000000u);
}

}  // namespace

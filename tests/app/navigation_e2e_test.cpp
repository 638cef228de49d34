// SPDX-License-Identifier: GPL-3.0-or-later
// Zoom, scroll bar, slider and search used as a user uses them, with the
// mouse and the keyboard, on a bench of known bytes: a ramp 0, 1, ... 255.
#include <gtest/gtest.h>

#include <string>

#include "common/state.h"
#include "platform/testapi.h"
#include "tests/app/driver.h"
#include "tests/app/mainwindow.h"

namespace {

using apptest::DeskX;
using apptest::DeskY;

void Click(LONG xFrame, LONG yFrame)
{
    plat::TestClick(DeskX(xFrame), DeskY(yFrame));
    apptest::Idle();
}

void Key(const char *psz)
{
    plat::TestKey(psz);
    apptest::Idle();
}

void Type(const char *psz)
{
    plat::TestType(psz);
    apptest::Idle();
}

// Replaces the text of the entry field at a frame point.
void Enter(LONG x, LONG y, const char *psz)
{
    Click(x, y);
    Key("Home");
    Key("Shift+End");
    Type(psz);
}

// Configure as the walk-through does: kB kilobytes from port 0x300, then Sample.
void ConfigureAndSample(const char *pszKb = "64")
{
    Key("Alt+C");
    Key("Tab");
    Key("Tab");
    Type(pszKb);
    Key("Tab");
    Key("Tab");
    Type("0x300");
    Key("Enter");
    Key("Alt+S");
}

class UserNavigation : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string strError;
        ASSERT_TRUE(plat::TestUseBenchText("0x300 file ramp.bin\n", "ramp.bench", TEST_DATA_DIR "/app", &strError))
            << strError;
    }
};

TEST_F(UserNavigation, ZoomAndTheScrollBar)
{
    apptest::RunWithDriver([] {
        // 1 kB: at zoom 4 the bar has the positions 0 to 16, far enough
        // apart to click beside the thumb.
        ConfigureAndSample("1");
        ASSERT_EQ(appstate.cbBuffer, 1024);
        EXPECT_EQ(appstate.pbBuffer[300], 300 % 256);
        Key("Alt+Z");
        Key("Down");
        Key("Down");
        Key("Enter");  // " 4": lLine 60, lPage 120
        ASSERT_EQ(appstate.lZoom, 4);
        struct STEP {
            const char *pszWhat;
            LONG x, y;  // frame coordinates
            LONG lView;
        } astep[] = {
            {"right arrow", 620, 10, 60}, {"right arrow", 620, 10, 120}, {"left arrow", 149, 10, 60},
            {"page right", 550, 10, 180}, {"page left", 200, 10, 60},    {"page left, one line", 170, 10, 0},
        };
        for (const STEP &s : astep) {
            Click(s.x, s.y);
            EXPECT_EQ(appstate.lViewStart, s.lView) << s.pszWhat;
            EXPECT_EQ(appstate.sScrollPos, s.lView / 60) << s.pszWhat;
        }
        // The thumb dragged to the right end shows the last scroll unit.
        plat::TestPress(DeskX(170), DeskY(10));
        plat::TestMouseMove(DeskX(400), DeskY(10));
        plat::TestRelease(DeskX(639), DeskY(10));
        apptest::Idle();
        EXPECT_EQ(appstate.lViewStart, 16 * 60);
        // The first sample on the screen is drawn at x 3 of the Analog pane.
        LONG v = appstate.pbBuffer[appstate.lViewStart];
        EXPECT_EQ(apptest::AnalogPel(3, v / 2 + 3), 0x000000u);
    });
}

TEST_F(UserNavigation, TheSliderMovesTheCursorBar)
{
    apptest::RunWithDriver([] {
        ConfigureAndSample();
        Key("Alt+Z");
        Key("Down");
        Key("Down");
        Key("Enter");
        // Increment k of the slider lies k * zoom pixels right of frame x 143.
        Click(143 + 4 * 30, 187);
        EXPECT_EQ(appstate.lCursor, 30u);
        EXPECT_EQ(appstate.fCursorShown, 1);
        // The bar covers the cursor's column in both panes, inverted.
        EXPECT_NE(apptest::DigitalPel(3 + 4 * 30, 150), apptest::DigitalPel(3 + 4 * 31, 150));
        plat::TestPress(DeskX(143 + 4 * 30), DeskY(187));
        plat::TestMouseMove(DeskX(143 + 4 * 50), DeskY(187));
        apptest::Idle();
        EXPECT_EQ(appstate.lCursor, 50u);  // SLN_SLIDERTRACK while dragging
        plat::TestRelease(DeskX(143 + 4 * 50), DeskY(187));
        apptest::Idle();
        Click(134, 187);  // the slider's right arrow: one increment on
        EXPECT_EQ(appstate.lCursor, 51u);
        Click(126, 187);  // and its left arrow back
        EXPECT_EQ(appstate.lCursor, 50u);
    });
}

// The slider is made anew on a zoom change; the keyboard stays with it.
TEST_F(UserNavigation, TheSliderKeepsTheKeyboardAcrossAZoomChange)
{
    apptest::RunWithDriver([] {
        ConfigureAndSample();
        Click(143 + 30, 187);
        ASSERT_EQ(appstate.lCursor, 30u);
        Key("Alt+Z");
        Key("Down");
        Key("Down");
        Key("Enter");  // " 4": the cursor's sample 30 stays on the screen
        ASSERT_EQ(appstate.lZoom, 4);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), appstate.hwndSlider);
        Key("Right");
        EXPECT_EQ(appstate.lCursor, 31u);
        EXPECT_EQ(appstate.fCursorShown, 1);
        Key("Left");
        Key("Left");
        EXPECT_EQ(appstate.lCursor, 29u);
    });
}

TEST_F(UserNavigation, EachSearchModeFromTheButtonsAndFields)
{
    apptest::RunWithDriver([] {
        ConfigureAndSample();
        // "x=a" with a = 200: the ramp holds 200 at 200, 456, 712, ...
        Click(40, 315);
        Enter(55, 261, "200");
        Click(113, 225);
        EXPECT_EQ(appstate.lFound, 200u);
        EXPECT_EQ(appstate.lViewStart, 0);
        EXPECT_EQ(appstate.lCursor, 200u);
        Click(113, 225);
        EXPECT_EQ(appstate.lFound, 456u);
        EXPECT_EQ(appstate.lViewStart, 240);
        EXPECT_EQ(appstate.lCursor, 216u);
        // "a≤x≤b" from 250 to 255, after the cursor at 456: 506.
        Click(40, 333);
        Enter(115, 261, "255");
        Enter(55, 261, "250");
        Click(113, 225);
        EXPECT_EQ(appstate.lFound, 506u);
        // "01*" with bit 7 "1" and bit 0 "0": the next even sample of 128..254.
        Click(40, 351);
        Click(58, 36 + 18 * 7 + 9);  // bit 7, "1"
        Click(40, 36 + 9);           // bit 0, "0"
        Click(113, 225);
        EXPECT_EQ(appstate.lFound, 508u);  // 252 after 251, which is odd
    });
}

// Where the bar draws the thumb of position p: the shaft runs from frame
// x 160 to 609 and the thumb, 20 wide, travels 430 pixels over the range.
LONG ThumbMiddle(LONG lPos, LONG lLast) { return 160 + 430 * lPos / lLast + 10; }

// A press and release on the thumb that does not move it leaves the view,
// also where the view lies between two of the bar's positions.
TEST_F(UserNavigation, AThumbClickedInPlaceLeavesTheView)
{
    apptest::RunWithDriver([] {
        // 1 kB: two pages to the right send the position 4, one past the
        // range, and the bar shows its last position, 3 (sample 720).
        ConfigureAndSample("1");
        Key("Alt+Z");
        Key("Enter");  // " 1"
        ASSERT_EQ(appstate.lZoom, 1);
        Click(550, 10);
        Click(550, 10);
        ASSERT_EQ(appstate.lViewStart, 960);
        Click(ThumbMiddle(3, 3), 10);
        EXPECT_EQ(appstate.lViewStart, 960);

        // 7680 kB at zoom 20 has more scroll units than the bar has positions.
        ConfigureAndSample("7680");
        Key("Alt+Z");
        for (int i = 0; i < 10; i++)
            Key("Down");
        Key("Enter");
        ASSERT_EQ(appstate.lZoom, 20);
        plat::TestPress(DeskX(ThumbMiddle(0, 32767)), DeskY(10));
        plat::TestMouseMove(DeskX(380), DeskY(10));
        plat::TestRelease(DeskX(380), DeskY(10));
        apptest::Idle();
        Click(620, 10);
        Click(620, 10);
        LONG lView = appstate.lViewStart;
        ASSERT_GT(lView, 0);
        Click(ThumbMiddle(appstate.sScrollPos, 32767), 10);
        EXPECT_EQ(appstate.lViewStart, lView);
        Key("Alt+Z");
        Key("Enter");
        ConfigureAndSample();
    });
}

// Held, the scroll bar's arrow and the slider's button go on stepping, after
// a first delay and then at a steady rate, and stop at the end; the program
// settles between the steps, so a driver waiting for it never waits for the
// whole repeat. The timers' clock moves only when the test says.
TEST_F(UserNavigation, HeldButtonsRepeatToTheEnd)
{
    apptest::RunWithDriver([] {
        plat::TestAdvanceClock(0);
        ConfigureAndSample("4");  // scroll positions 0 to 16
        struct {
            const char *pszWhat;
            LONG x, y;   // the button held, in frame coordinates
            bool fView;  // it moves the view, else the cursor; and where that ends
            LONG lFirst, lStep, lEnd;
        } aheld[] = {
            {"right arrow", 620, 10, true, 240, 240, 16 * 240},
            {"slider forward button", 134, 187, false, 471, 1, 479},
        };
        Click(143 + 470, 187);
        for (const auto &h : aheld) {
            SCOPED_TRACE(h.pszWhat);
            auto Now = [&] { return h.fView ? (LONG)appstate.lViewStart : (LONG)appstate.lCursor; };
            plat::TestPress(DeskX(h.x), DeskY(h.y));
            apptest::Idle();
            EXPECT_EQ(Now(), h.lFirst);
            plat::TestAdvanceClock(plat::TestRepeatDelayMs() - 1);
            apptest::Idle();
            EXPECT_EQ(Now(), h.lFirst);
            LONG lExpected = h.lFirst;
            for (ULONG ms = 1; lExpected != h.lEnd; ms = plat::TestRepeatRateMs()) {
                plat::TestAdvanceClock(ms);
                apptest::Idle();
                lExpected += h.lStep;
                ASSERT_EQ(Now(), lExpected);
            }
            plat::TestAdvanceClock(100 * plat::TestRepeatRateMs());
            apptest::Idle();
            EXPECT_EQ(Now(), h.lEnd);
            plat::TestRelease(DeskX(h.x), DeskY(h.y));
            apptest::Idle();
            EXPECT_EQ(Now(), h.lEnd);
        }
        EXPECT_EQ(appstate.sScrollPos, 16);
        EXPECT_EQ(appstate.lCursor, 479u);
    });
}

}  // namespace

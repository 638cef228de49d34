// SPDX-License-Identifier: GPL-3.0-or-later
// The main window right after start: its 39 controls, their first state,
// the radio groups, and the empty panes.
#include <gtest/gtest.h>

#include "common/ids.h"
#include "common/state.h"
#include "platform/testapi.h"
#include "tests/app/mainwindow.h"

namespace {

// The lower left corner and the size, in frame coordinates with y upwards.
struct PLACE {
    USHORT id;
    LONG x, y, cx, cy;
};

// Every control but the pattern grid, which the loop below covers.
const PLACE aplace[] = {
    {IDC_LABEL_A, 18, 243, 16, 25},      {IDC_LABEL_B, 78, 243, 16, 25},     {IDC_ENTRY_A, 38, 250, 35, 22},
    {IDC_ENTRY_B, 98, 250, 35, 22},      {IDC_SEARCH, 93, 210, 40, 30},      {IDM_SAMPLE, 18, 210, 70, 30},
    {IDC_MODE_BOX, 18, 296, 90, 84},     {IDC_MODE_EQUAL, 36, 306, 38, 18},  {IDC_MODE_RANGE, 36, 324, 60, 18},
    {IDC_MODE_PATTERN, 36, 342, 70, 18}, {IDC_PATTERN_BOX, 18, 18, 90, 185}, {IDC_ANALOG, 140, 20, 490, 150},
    {IDC_DIGITAL, 140, 205, 490, 175},   {IDC_SCROLL, 140, 0, 490, 20},      {IDC_SLIDER, 122, 180, 507, 15},
};

// A missing control ends only this helper, since ASSERT returns from the function it stands in;
// the caller goes on to the next control. The right and top edges are exclusive: entry A from x 38
// to 73 is 35 wide.
void ExpectPlace(USHORT id, LONG x, LONG y, LONG cx, LONG cy)
{
    HWND hwnd = WinWindowFromID(appstate.hwndFrame, id);
    ASSERT_NE(hwnd, 0u) << "control " << id;
    RECTL rcl;
    WinQueryWindowPos(hwnd, &rcl);
    EXPECT_EQ(rcl.xLeft, x) << "control " << id;
    EXPECT_EQ(rcl.yBottom, y) << "control " << id;
    EXPECT_EQ(rcl.xRight - rcl.xLeft, cx) << "control " << id;
    EXPECT_EQ(rcl.yTop - rcl.yBottom, cy) << "control " << id;
    EXPECT_TRUE(WinIsWindowVisible(hwnd)) << "control " << id;
}

// Asks the button itself, by message, so the tests see what the control holds and not what
// appstate recorded.
bool Checked(USHORT id)
{
    return LONGFROMMR(WinSendMsg(WinWindowFromID(appstate.hwndFrame, id), BM_QUERYCHECK, 0, 0)) != 0;
}

class Startup : public ::testing::Test {
protected:
    // The queue is run dry before each test, so that messages posted during the start are handled
    // before anything is measured.
    void SetUp() override
    {
        apptest::StartMainWindow();
        ASSERT_TRUE(plat::TestRunUntilIdle());
    }
};

TEST_F(Startup, AllControlsStandWhereTheTablePutsThem)
{
    RECTL rcl;
    WinQueryWindowPos(appstate.hwndFrame, &rcl);
    EXPECT_EQ(rcl.xLeft, 0);
    EXPECT_EQ(rcl.yBottom, 10);
    EXPECT_EQ(rcl.xRight, 640);
    EXPECT_EQ(rcl.yTop, 440);
    // Row r has three consecutive ids from IDC_PATTERN + 3 * r: "0", "1" and the wider "*". Rows
    // go upwards, so row 7 stands at y 36 + 126 = 162. These 24 and the 15 of the table make the
    // 39.
    for (LONG r = 0; r < 8; r++) {
        ExpectPlace(IDC_PATTERN + 3 * r, 32, 36 + 18 * r, 18, 18);
        ExpectPlace(IDC_PATTERN + 3 * r + 1, 50, 36 + 18 * r, 18, 18);
        ExpectPlace(IDC_PATTERN + 3 * r + 2, 68, 36 + 18 * r, 36, 18);
    }
    for (const PLACE &p : aplace)
        ExpectPlace(p.id, p.x, p.y, p.cx, p.cy);
    // The program keeps these handles in appstate; each must be the very window that its id finds
    // in the frame.
    EXPECT_EQ(appstate.hwndAnalog, WinWindowFromID(appstate.hwndFrame, IDC_ANALOG));
    EXPECT_EQ(appstate.hwndDigital, WinWindowFromID(appstate.hwndFrame, IDC_DIGITAL));
    EXPECT_EQ(appstate.hwndScroll, WinWindowFromID(appstate.hwndFrame, IDC_SCROLL));
    EXPECT_EQ(appstate.hwndSlider, WinWindowFromID(appstate.hwndFrame, IDC_SLIDER));
    EXPECT_EQ(appstate.hwndEntryA, WinWindowFromID(appstate.hwndFrame, IDC_ENTRY_A));
    EXPECT_EQ(appstate.hwndEntryB, WinWindowFromID(appstate.hwndFrame, IDC_ENTRY_B));
}

TEST_F(Startup, NothingCheckedEmptyScrollRangeSliderAtHome)
{
    // Both loops rely on consecutive ids: 8 rows of 3 for the pattern, and the modes from EQUAL to
    // PATTERN.
    for (USHORT id = IDC_PATTERN; id <= IDC_PATTERN + 23; id++)
        EXPECT_FALSE(Checked(id)) << id;
    for (USHORT id = IDC_MODE_EQUAL; id <= IDC_MODE_PATTERN; id++)
        EXPECT_FALSE(Checked(id)) << id;
    // The reply packs the first position in the low word and the last in the high word; both 0
    // means there is nothing to scroll.
    MRESULT mr = WinSendMsg(appstate.hwndScroll, SBM_QUERYRANGE, 0, 0);
    EXPECT_EQ((SHORT)SHORT1FROMMR(mr), 0);
    EXPECT_EQ((SHORT)(LONGFROMMR(mr) >> 16), 0);
    // One increment for each of the 480 sample columns, which run from pane x 3 to 482.
    EXPECT_EQ(appstate.sldcSlider.usScale1Increments, 480);
    mr = WinSendMsg(appstate.hwndSlider, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
                    0);
    EXPECT_EQ(LONGFROMMR(mr), 0u);
}

TEST_F(Startup, PanesShowOnlyTheirWhiteGridAndGuideLines)
{
    const uint32_t ulWhite = 0xFFFFFF, ulGrey = 0xC0C0C0;
    // Bars every ten samples in both panes, none beyond x 473.
    EXPECT_EQ(apptest::DigitalPel(3, 98), ulWhite);
    EXPECT_EQ(apptest::DigitalPel(4, 98), ulGrey);
    // Bar k is at x 3 + 10 * k, so the last is k = 47 at 473; the next, 483, would lie just past
    // the last column.
    EXPECT_EQ(apptest::DigitalPel(473, 98), ulWhite);
    EXPECT_EQ(apptest::DigitalPel(483, 98), ulGrey);
    EXPECT_EQ(apptest::AnalogPel(13, 50), ulWhite);
    EXPECT_EQ(apptest::AnalogPel(14, 51), ulGrey);
    // Guide lines of bit 7 and grid lines of the Analog pane.
    EXPECT_EQ(apptest::DigitalPel(200, 129), ulWhite);
    EXPECT_EQ(apptest::DigitalPel(200, 136), ulWhite);
    EXPECT_EQ(apptest::AnalogPel(200, 123), ulWhite);
    EXPECT_EQ(apptest::AnalogPel(200, 124), ulGrey);
    // Covers every place a sample could be drawn: value v goes to y v / 2 + 3, so 0 to 255 fill y
    // 3 to 130. Samples are black, so one black pixel means a trace without data. ASSERT stops at
    // the first instead of reporting up to 61440.
    for (LONG x = 3; x < 483; x++)
        for (LONG y = 3; y < 131; y++)
            ASSERT_NE(apptest::AnalogPel(x, y), 0u) << x << "," << y;
}

TEST_F(Startup, EachPatternRowAndTheModeButtonsAreGroupsOfTheirOwn)
{
    // Takes the position from the window itself, so this test does not depend on the table. The
    // point, 6 right and 9 up, is at half the height of an 18 high button.
    auto click = [](USHORT id) {
        RECTL rcl;
        WinQueryWindowPos(WinWindowFromID(appstate.hwndFrame, id), &rcl);
        plat::TestClick(apptest::DeskX(rcl.xLeft + 6), apptest::DeskY(rcl.yBottom + 9));
        ASSERT_TRUE(plat::TestRunUntilIdle());
    };
    click(IDC_PATTERN + 3 * 2);      // row 2, "0"
    click(IDC_PATTERN + 3 * 3 + 2);  // row 3, "*"
    // Returning to row 2 after row 3 tells the groups apart: were the rows one group, this click
    // would clear the "*" of row 3.
    click(IDC_PATTERN + 3 * 2 + 1);  // row 2, "1"
    EXPECT_FALSE(Checked(IDC_PATTERN + 3 * 2));
    EXPECT_TRUE(Checked(IDC_PATTERN + 3 * 2 + 1));
    EXPECT_TRUE(Checked(IDC_PATTERN + 3 * 3 + 2));
    // Only bit 2 is set in both: "1" in row 2 makes the bit count and asks for a 1, while "*" in
    // row 3 leaves bit 3 out.
    EXPECT_EQ(appstate.flCare, 1u << 2);
    EXPECT_EQ(appstate.flPattern, 1u << 2);
    click(IDC_MODE_RANGE);
    click(IDC_MODE_EQUAL);
    EXPECT_FALSE(Checked(IDC_MODE_RANGE));
    EXPECT_TRUE(Checked(IDC_MODE_EQUAL));
    // The mode clicks must not clear a pattern button, which they would if the two shared a group.
    EXPECT_TRUE(Checked(IDC_PATTERN + 3 * 2 + 1));
    EXPECT_EQ(appstate.bSearchMode, 2);
}

}  // namespace

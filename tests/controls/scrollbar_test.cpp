// SPDX-License-Identifier: GPL-3.0-or-later
// The horizontal scroll bar: what it reports for clicks, drags and keys,
// that it leaves line and page moves to its owner, and its position messages.
#include "platform/controls/classes.h"
#include "tests/controls/fixture.h"

namespace ctltest {
namespace {

using plat::REPEAT_DELAY_MS;
using plat::REPEAT_RATE_MS;
using plat::TestClick;
using plat::TestKey;
using plat::TestMouseMove;
using plat::TestPixel;
using plat::TestPress;
using plat::TestRelease;

// Drives a scroll bar with simulated clicks, drags, keys and timer steps, and compares the
// WM_HSCROLL messages its owner receives with tables of expected ones. MakeBar puts a fresh bar at
// a fixed place and drops the notes of its creation; each test then sends input, runs the queue
// until idle and takes the notes. Pos and Range read the state back through messages, and
// IsThumbAt reads the drawn picture. The pixel positions in the tables all follow from the
// geometry constants, so a change to one of those shifts the expected results.
constexpr USHORT ID_BAR = 162;
// The program's bar: x 140 to 629, 20 high. The arrows are 20 pixels wide, the
// shaft runs from x 160 to 609, and a thumb with no visible part is 20 wide,
// so it travels 430 pixels: 43 for each position of a range of 0 to 10.
constexpr LONG BX = 140, BCX = 490, BCY = 20, SHAFT_X = 160, THUMB_CX = 20, Y = 10;

class ScrollBarTest : public ControlTest {
protected:
    HWND MakeBar(SHORT sFirst, SHORT sLast, SHORT sPos, ULONG flStyle = 0x80002004)
    {
        // The first member is the size of the structure, seven 16-bit members or 14 bytes. The two
        // zeros at the end are the visible and total counts; with no visible part given, the thumb
        // has the fixed width THUMB_CX on which the drag distances rest.
        SBCDATA sbcd = {14, 0, sFirst, sLast, sPos, 0, 0};
        HWND hwnd = Make(WC_SCROLLBAR, "scr", flStyle, BX, 0, BCX, BCY, ID_BAR, &sbcd);
        Idle();
        // Notes from the creation are thrown away, so that the first TakeNotes of a test holds
        // only what its own input caused.
        TakeNotes();
        return hwnd;
    }
    static SHORT Pos(HWND hwnd) { return (SHORT)SHORT1FROMMR(WinSendMsg(hwnd, SBM_QUERYPOS, MPVOID, MPVOID)); }
    static std::pair<SHORT, SHORT> Range(HWND hwnd)
    {
        MRESULT mr = WinSendMsg(hwnd, SBM_QUERYRANGE, MPVOID, MPVOID);
        // The first position is in the low word and the last in the high word. The casts to SHORT
        // bring back the sign: an empty range of 0 to -1 arrives as 0xFFFF0000 and is read as {0,
        // -1}.
        return {(SHORT)(LONGFROMMR(mr) & 0xFFFF), (SHORT)(LONGFROMMR(mr) >> 16)};
    }
};

TEST_F(ScrollBarTest, ClicksAndKeysReportCommandsAndLeaveThePositionAlone)
{
    struct CASE {
        const char *pszScenario;
        SHORT sLast;  // the range is 0 to sLast, the position 3 if that fits
        void (*pfn)(HWND hwnd);
        std::vector<USHORT> cmds;  // each reported with the position 3
    };
    // At position 3 of 0 to 10 the thumb covers x 289 to 308 (160 + 3 * 43, 20 wide), so the
    // clicks at 200 and 500 fall on the shaft at either side of it. Each click or key gives a
    // command and then SB_ENDSCROLL, and the test checks their order too.
    const CASE aCases[] = {
        {"left arrow", 10, [](HWND) { TestClick(BX + 10, Y); }, {SB_LINELEFT, SB_ENDSCROLL}},
        {"right arrow", 10, [](HWND) { TestClick(BX + BCX - 10, Y); }, {SB_LINERIGHT, SB_ENDSCROLL}},
        {"shaft left of the thumb", 10, [](HWND) { TestClick(SHAFT_X + 40, Y); }, {SB_PAGELEFT, SB_ENDSCROLL}},
        {"shaft right of the thumb", 10, [](HWND) { TestClick(500, Y); }, {SB_PAGERIGHT, SB_ENDSCROLL}},
        {"arrow pressed, released far away",
         10,
         [](HWND) {
             TestPress(BX + 10, Y);
             // The pointer leaves the 20-pixel-high bar while the button is down. The release out
             // there must still reach the bar, or the owner would not hear SB_ENDSCROLL.
             TestMouseMove(300, 300);
             TestRelease(300, 300);
         },
         {SB_LINELEFT, SB_ENDSCROLL}},
        {"keys",
         10,
         [](HWND hwnd) {
             // Keys go to the window with the focus, so the bar needs it before the first TestKey.
             WinSetFocus(HWND_DESKTOP, hwnd);
             TestKey("Left");
             TestKey("Right");
             TestKey("PageUp");
             TestKey("PageDown");
             // Home has no entry in the expected list: it must report nothing.
             TestKey("Home");
         },
         {SB_LINELEFT, SB_ENDSCROLL, SB_LINERIGHT, SB_ENDSCROLL, SB_PAGELEFT, SB_ENDSCROLL, SB_PAGERIGHT,
          SB_ENDSCROLL}},
        {"empty range, clicks",
         -1,
         [](HWND) {
             TestClick(BX + 10, Y);
             // With a range of 0 to 10, x 300 would be on the thumb at position 3; on the empty
             // range this click, like those on the arrows, has to stay silent.
             TestClick(300, Y);
             TestClick(BX + BCX - 10, Y);
         },
         {}},
        {"empty range, keys",
         -1,
         [](HWND hwnd) {
             WinSetFocus(HWND_DESKTOP, hwnd);
             TestKey("Left");
         },
         {}},
    };
    for (const CASE &c : aCases) {
        HWND hwnd = MakeBar(0, c.sLast, 3);
        c.pfn(hwnd);
        Idle();
        std::vector<NOTE> expected;
        for (USHORT usCmd : c.cmds)
            expected.push_back(HScroll(ID_BAR, 3, usCmd));
        EXPECT_NOTES(c.pszScenario, TakeNotes(), expected);
        // The bar only reports line and page moves, and its owner is the one to carry them out, so
        // the position must still be 3. The empty-range cases expect the 3 from the control data
        // as well.
        EXPECT_EQ(Pos(hwnd), 3) << c.pszScenario;
        // Each case puts its bar at the same place with the same id, so the old one has to go
        // before the next is made.
        WinDestroyWindow(hwnd);
    }
}

TEST_F(ScrollBarTest, ThumbDragTracksThenSetsThePosition)
{
    struct MOVE {
        LONG x;
        std::vector<NOTE> notes;
    };
    struct CASE {
        const char *pszScenario;
        SHORT sFirst, sLast, sPos;
        LONG xPress;  // on the thumb
        std::vector<MOVE> moves;
        std::vector<NOTE> release;  // released where the last move went
        SHORT sPosAfter;
    };
    // This is x 170. Adding 43 * n gives the middle of the thumb at position n, so a press there
    // grabs it and a move of 43 pixels is exactly one position.
    const LONG x0 = SHAFT_X + THUMB_CX / 2;  // the thumb's middle at position 0 of 0 to 10
    // A move is reported only when the nearest position changes: 5 pixels beyond position 7 is
    // still 7, and 8 pixels from position 3 is still 3. SB_SLIDERPOSITION comes at the release
    // only if something was tracked before, even when the drag ended where it began; otherwise
    // SB_ENDSCROLL comes alone. In the range -5 to 5, position 0 is five steps in, so the press is
    // at 160 + 215 + 10 = 385.
    const CASE aCases[] = {
        {"to 4 and on to 7",
         0,
         10,
         0,
         x0,
         {{x0 + 43 * 4, {HScroll(ID_BAR, 4, SB_SLIDERTRACK)}},
          {x0 + 43 * 7, {HScroll(ID_BAR, 7, SB_SLIDERTRACK)}},
          {x0 + 43 * 7 + 5, {}}},
         {HScroll(ID_BAR, 7, SB_SLIDERPOSITION), HScroll(ID_BAR, 7, SB_ENDSCROLL)},
         7},
        {"past the right end, the capture keeps it",
         0,
         10,
         0,
         x0,
         {{700, {HScroll(ID_BAR, 10, SB_SLIDERTRACK)}}},
         {HScroll(ID_BAR, 10, SB_SLIDERPOSITION), HScroll(ID_BAR, 10, SB_ENDSCROLL)},
         10},
        {"to a negative position",
         -5,
         5,
         0,
         SHAFT_X + 215 + THUMB_CX / 2,
         {{0, {HScroll(ID_BAR, -5, SB_SLIDERTRACK)}}},
         {HScroll(ID_BAR, -5, SB_SLIDERPOSITION), HScroll(ID_BAR, -5, SB_ENDSCROLL)},
         -5},
        {"pressed and let go where it was", 0, 10, 3, x0 + 43 * 3, {}, {HScroll(ID_BAR, 3, SB_ENDSCROLL)}, 3},
        {"pressed, moved within the thumb, let go",
         0,
         10,
         3,
         x0 + 43 * 3,
         {{x0 + 43 * 3 + 8, {}}},
         {HScroll(ID_BAR, 3, SB_ENDSCROLL)},
         3},
        {"dragged away and back",
         0,
         10,
         3,
         x0 + 43 * 3,
         {{x0 + 43 * 5, {HScroll(ID_BAR, 5, SB_SLIDERTRACK)}}, {x0 + 43 * 3, {HScroll(ID_BAR, 3, SB_SLIDERTRACK)}}},
         {HScroll(ID_BAR, 3, SB_SLIDERPOSITION), HScroll(ID_BAR, 3, SB_ENDSCROLL)},
         3},
    };
    for (const CASE &c : aCases) {
        HWND hwnd = MakeBar(c.sFirst, c.sLast, c.sPos);
        TestPress(c.xPress, Y);
        Idle();
        // Taking hold of the thumb is silent, unlike a press on an arrow or the shaft, which
        // reports its command at once.
        EXPECT_NOTES(std::string(c.pszScenario) + ", press", TakeNotes(), std::vector<NOTE>{});
        // A case without moves is released where it was pressed.
        LONG xLast = c.xPress;
        for (const MOVE &m : c.moves) {
            TestMouseMove(m.x, Y);
            Idle();
            EXPECT_NOTES(std::string(c.pszScenario) + ", move to " + std::to_string(m.x), TakeNotes(), m.notes);
            xLast = m.x;
        }
        TestRelease(xLast, Y);
        Idle();
        EXPECT_NOTES(std::string(c.pszScenario) + ", release", TakeNotes(), c.release);
        // Here the bar stores the new position itself; no SBM_SETPOS is sent by the test.
        EXPECT_EQ(Pos(hwnd), c.sPosAfter) << c.pszScenario;
        WinDestroyWindow(hwnd);
    }
}

TEST_F(ScrollBarTest, PositionAndRangeMessages)
{
    HWND hwnd = MakeBar(2, 9, 5);
    EXPECT_EQ(Range(hwnd), (std::pair<SHORT, SHORT>(2, 9))) << "control data";
    EXPECT_EQ(Pos(hwnd), 5) << "control data";

    struct CASE {
        const char *pszScenario;
        ULONG msg;
        MPARAM mp1, mp2;
        SHORT sPos, sFirst, sLast;
    };
    // The cases run in order on one bar and each starts from the state the last one left. The two
    // SBM_SETPOS cases rely on the range 0 to 3 set by the first: 4 is held to 3, and -1 to 0.
    const CASE aCases[] = {
        {"SBM_SETSCROLLBAR", SBM_SETSCROLLBAR, MPFROMSHORT(1), MPFROM2SHORT(0, 3), 1, 0, 3},
        {"SBM_SETPOS past the last", SBM_SETPOS, MPFROMSHORT(4), MPVOID, 3, 0, 3},
        {"SBM_SETPOS before the first", SBM_SETPOS, MPFROMLONG(-1), MPVOID, 0, 0, 3},
        {"a sign-extended negative position", SBM_SETSCROLLBAR, MPFROMLONG(-2), MPFROM2SHORT(-5, 5), -2, -5, 5},
        {"the empty range of an empty buffer", SBM_SETSCROLLBAR, MPFROMSHORT(0), MPFROM2SHORT(0, -1), 0, 0, -1},
        {"the largest range", SBM_SETSCROLLBAR, MPFROMSHORT(32767), MPFROM2SHORT(0, 32767), 32767, 0, 32767},
    };
    for (const CASE &c : aCases) {
        EXPECT_TRUE(LONGFROMMR(WinSendMsg(hwnd, c.msg, c.mp1, c.mp2))) << c.pszScenario;
        EXPECT_EQ(Pos(hwnd), c.sPos) << c.pszScenario;
        EXPECT_EQ(Range(hwnd), std::make_pair(c.sFirst, c.sLast)) << c.pszScenario;
    }
    Idle();
    EXPECT_TRUE(TakeNotes().empty()) << "the program's own changes are not reported";
}

// The shaft is a checker of white and grey; the thumb's face is plain grey.
bool IsThumbAt(LONG x) { return TestPixel(x, Y) == 0xC0C0C0 && TestPixel(x + 1, Y) == 0xC0C0C0; }

TEST_F(ScrollBarTest, ThumbShowsWhereThePositionIs)
{
    // At position 0 the thumb covers x 160 to 179, so x 170 is on it and x 460 is bare shaft. At
    // position 10 it has moved 430 pixels, to x 590 to 609, and x 600 is on it.
    HWND hwnd = MakeBar(0, 10, 0);
    EXPECT_TRUE(IsThumbAt(SHAFT_X + 10));
    EXPECT_FALSE(IsThumbAt(SHAFT_X + 300));
    WinSendMsg(hwnd, SBM_SETPOS, MPFROMSHORT(10), MPVOID);
    Idle();
    EXPECT_FALSE(IsThumbAt(SHAFT_X + 10));
    EXPECT_TRUE(IsThumbAt(SHAFT_X + 440));
    // A quarter visible: the thumb takes a quarter of the shaft.
    WinSendMsg(hwnd, SBM_SETPOS, MPFROMSHORT(0), MPVOID);
    // The shaft is 450 pixels long, and 5 of 20 visible gives a thumb of about 112 pixels, from x
    // 160 to about 271. The two probes, at x 260 and 280, lie on either side of its right edge.
    WinSendMsg(hwnd, SBM_SETTHUMBSIZE, MPFROM2SHORT(5, 20), MPVOID);
    Idle();
    EXPECT_TRUE(IsThumbAt(SHAFT_X + 100));
    EXPECT_FALSE(IsThumbAt(SHAFT_X + 120));
    WinSendMsg(hwnd, SBM_SETSCROLLBAR, MPFROMSHORT(0), MPFROM2SHORT(0, -1));
    Idle();
    // The 450 pixels are the whole shaft, the bar's 490 less two arrows of 20, so a thumb drawn
    // anywhere on it would be found.
    for (LONG x = SHAFT_X; x < SHAFT_X + 450; x++)
        ASSERT_FALSE(IsThumbAt(x)) << "no thumb on an empty bar, x " << x;
}

TEST_F(ScrollBarTest, WithoutAutoTrackTheThumbWaitsForTheRelease)
{
    // This style lacks the bits 0x2004 that MakeBar sets by default.
    HWND hwnd = MakeBar(0, 10, 0, 0x80000000);
    TestPress(SHAFT_X + 10, Y);
    TestMouseMove(SHAFT_X + 10 + 43 * 5, Y);
    Idle();
    EXPECT_NOTES("drag to 5", TakeNotes(), std::vector<NOTE>{HScroll(ID_BAR, 5, SB_SLIDERTRACK)});
    // The owner has already heard position 5, yet the picture still shows the thumb at position 0.
    // Only the release draws it at x 375 to 394, around the last probe at x 385.
    EXPECT_TRUE(IsThumbAt(SHAFT_X + 10));
    TestRelease(SHAFT_X + 10 + 43 * 5, Y);
    Idle();
    EXPECT_FALSE(IsThumbAt(SHAFT_X + 10));
    EXPECT_TRUE(IsThumbAt(SHAFT_X + 10 + 43 * 5));
    EXPECT_EQ(Pos(hwnd), 5);
}

// A held arrow or shaft repeats its command after a first delay, then at a
// steady rate, while the pointer stays on the part pressed; the repeat ends
// at the end of the range (the test moves the bar as its owner would) and
// with the release. The timers' clock moves only when the test says.
TEST_F(ScrollBarTest, HeldArrowsAndShaftRepeatUntilTheEndOrTheRelease)
{
    // A step hears the commands, each with the bar's position.
    const LONG xLeft = BX + 10, xRight = BX + BCX - 10;
    // Waits of one ms less than the delay or rate, followed by 1 ms, pin the moment of a repeat.
    // Reaching the end stops the repeat for good: after SETPOS 10, going back to 5 or 2 does not
    // revive it. Leaving the pressed part only pauses it. In the shaft case the thumb at x 504
    // leaves the pointer at 500 on its left, no longer on the right-hand shaft, until the move to
    // 560.
    const struct {
        const char *pszScenario;
        SHORT sPos;  // the range is 0 to 10
        std::vector<HELDSTEP> asteps;
    } aCases[] = {
        {"right arrow held to the end",
         7,
         {{PRESS, xRight, {SB_LINERIGHT}},
          {WAIT, REPEAT_DELAY_MS - 1, {}},
          {WAIT, 1, {SB_LINERIGHT}},
          {SETPOS, 8, {}},
          {WAIT, REPEAT_RATE_MS - 1, {}},
          {WAIT, 1, {SB_LINERIGHT}},
          {SETPOS, 9, {}},
          {WAIT, REPEAT_RATE_MS, {SB_LINERIGHT}},
          {SETPOS, 10, {}},
          {WAIT, REPEAT_RATE_MS, {}},
          {SETPOS, 5, {}},
          {WAIT, 10 * REPEAT_RATE_MS, {}},
          {RELEASE, xRight, {SB_ENDSCROLL}}}},
        {"left arrow let go after two repeats",
         5,
         {{PRESS, xLeft, {SB_LINELEFT}},
          {WAIT, REPEAT_DELAY_MS, {SB_LINELEFT}},
          {WAIT, REPEAT_RATE_MS, {SB_LINELEFT}},
          {RELEASE, xLeft, {SB_ENDSCROLL}},
          {WAIT, 10 * REPEAT_DELAY_MS, {}}}},
        {"a click repeats nothing, however long after",
         5,
         {{PRESS, xRight, {SB_LINERIGHT}}, {RELEASE, xRight, {SB_ENDSCROLL}}, {WAIT, 10 * REPEAT_DELAY_MS, {}}}},
        {"off the arrow the repeat pauses, back on it goes on",
         5,
         {{PRESS, xLeft, {SB_LINELEFT}},
          {MOVE, 300, {}},
          {WAIT, REPEAT_DELAY_MS, {}},
          {WAIT, REPEAT_RATE_MS, {}},
          {MOVE, xLeft, {}},
          {WAIT, REPEAT_RATE_MS, {SB_LINELEFT}},
          {RELEASE, xLeft, {SB_ENDSCROLL}}}},
        {"shaft held until the thumb comes under the pointer, and at the end",
         2,
         {{PRESS, 500, {SB_PAGERIGHT}},
          {WAIT, REPEAT_DELAY_MS, {SB_PAGERIGHT}},
          {SETPOS, 8, {}},  // the thumb at x 504 to 523
          {WAIT, REPEAT_RATE_MS, {}},
          {MOVE, 560, {}},
          {WAIT, REPEAT_RATE_MS, {SB_PAGERIGHT}},
          {SETPOS, 10, {}},
          {WAIT, REPEAT_RATE_MS, {}},
          {SETPOS, 2, {}},
          {WAIT, REPEAT_RATE_MS, {}},
          {RELEASE, 560, {SB_ENDSCROLL}}}},
    };
    for (const auto &c : aCases) {
        HWND hwnd = MakeBar(0, 10, c.sPos);
        // This copy follows the SETPOS steps, since the bar does not move on its own for line and
        // page commands. Both callbacks share it, so expected notes carry the position current at
        // that step.
        SHORT sPos = c.sPos;
        PlayHeld(
            c.pszScenario, Y, c.asteps,
            [&](LONG l) {
                sPos = (SHORT)l;
                // Setting the position by message is not reported, which is why SETPOS steps
                // expect an empty list.
                WinSendMsg(hwnd, SBM_SETPOS, MPFROMSHORT(sPos), MPVOID);
            },
            [&](const std::vector<LONG> &aCmd) {
                std::vector<NOTE> notes;
                for (LONG lCmd : aCmd)
                    notes.push_back(HScroll(ID_BAR, sPos, (USHORT)lCmd));
                return notes;
            });
        WinDestroyWindow(hwnd);
    }
}

}  // namespace
}  // namespace ctltest

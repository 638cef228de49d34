// SPDX-License-Identifier: GPL-3.0-or-later
// Zoom, scroll bar and slider: the view fields, the messages posted to the
// controls, and whether the panes are repainted.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "common/state.h"
#include "display/display.h"
#include "tests/view/fixture.h"
#include "view/view.h"

namespace viewtest {
namespace {

// Drives the zoom, scroll and slider handlers through the global appstate and checks the fields
// they leave, the messages they post to the controls and whether the panes repaint. A test sets up
// buffer and view, calls the handlers, and compares appstate directly. The posted messages arrive
// only with Deliver, after which ControlMessages and Paints describe that one delivery. The
// expected numbers rest on a screen of 480 / zoom samples and a scroll unit of 240 / zoom samples,
// both integer divisions, so zoom 9 gives 53 and 26.
typedef ViewTest Navigation;

// Reads the arm back from the slider window itself, in increments and not in pixels. A posted arm
// message shows up here only once Deliver has run.
ULONG SliderArm()
{
    return LONGFROMMR(WinSendMsg(appstate.hwndSlider, SLM_QUERYSLIDERINFO,
                                 MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPVOID));
}

TEST_F(Navigation, ZoomInForceChangesNothing)
{
    SetBuffer(65536);
    SetView(4, 480, 10);
    HWND hwndSlider = appstate.hwndSlider;

    ChangeZoom(4);
    Deliver();
    EXPECT_TRUE(ControlMessages().empty());
    EXPECT_EQ(Paints(), 0);
    // The same handle means that the slider window was kept; a real change of zoom replaces it.
    EXPECT_EQ(appstate.hwndSlider, hwndSlider);
    EXPECT_EQ(appstate.lViewStart, 480);
    EXPECT_EQ(appstate.lCursor, 10u);
    EXPECT_EQ(appstate.lZoom, 4);
}

TEST_F(Navigation, ZoomAlignsTheViewAndKeepsTheCursorOnItsSample)
{
    // The view is rounded down to a multiple of the new scroll unit and the cursor takes up the
    // difference. In the first row the cursor is on sample 540 + 100 = 640; zoom 1 has units of
    // 240, so the view becomes 480, the cursor 160 and the position 480 / 240 = 2. At zoom 9 the
    // unit is 26: 500 rounds down to 19 * 26 = 494, and sample 510 is then at offset 16. An offset
    // that no longer fits the new screen becomes 0.
    const struct {
        LONG lFrom, lView;
        ULONG lCursor;
        LONG lTo, lViewAfter;
        ULONG lCursorAfter;
        LONG lPos;
    } acase[] = {
        {4, 540, 100, 1, 480, 160, 2},
        // 300 lies beyond the 60 samples of a screen at zoom 8.
        {1, 480, 300, 8, 480, 0, 16},
        {1, 500, 10, 9, 494, 16, 19},
        {20, 36, 23, 1, 0, 59, 0},
        {1, 720, 479, 20, 720, 0, 60},
        // At zoom 8 a screen holds 60 samples: offset 59 is its last, 60 one
        // past it, whether the offset was so before or after the alignment.
        {1, 480, 59, 8, 480, 59, 16},
        {1, 480, 60, 8, 480, 0, 16},
        {1, 500, 39, 8, 480, 59, 16},
        {1, 500, 40, 8, 480, 0, 16},
        // An offset that is negative as a LONG is too large as well.
        {1, 0, 0xFFFFFFF0u, 3, 0, 0, 0},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.lFrom << " to " << c.lTo << ", view " << c.lView << ", cursor "
                                        << c.lCursor);
        SetBuffer(65536);
        SetView(c.lFrom, c.lView, c.lCursor);
        // Set without drawing a bar, so that the check for 0 below sees ChangeZoom itself clear
        // the flag.
        appstate.fCursorShown = 1;
        HWND hwndOld = appstate.hwndSlider;
        // Whole units only, with the inner division first: at zoom 9 this is 65536 / 26 = 2520,
        // where 65536 * 9 / 240 would give 2457.
        LONG lUnits = 65536 / (240 / c.lTo);

        ChangeZoom(c.lTo);
        EXPECT_EQ(appstate.lZoom, c.lTo);
        EXPECT_EQ(appstate.lViewStart, c.lViewAfter);
        EXPECT_EQ(appstate.lCursor, c.lCursorAfter);
        EXPECT_EQ(appstate.sScrollPos, c.lPos);
        EXPECT_EQ(appstate.fCursorShown, 0);
        // The old slider must be gone and appstate.hwndSlider must already name its successor,
        // since the arm message below has to reach the new window.
        EXPECT_FALSE(WinIsWindow(appstate.hab, hwndOld));
        EXPECT_TRUE(WinIsWindow(appstate.hab, appstate.hwndSlider));
        Deliver();
        EXPECT_EQ(ControlMessages(), (std::vector<MSG>{SetScrollBarMsg(c.lPos, lUnits - 1), SetThumbSizeMsg(lUnits),
                                                       SetArmMsg((LONG)c.lCursorAfter)}));
        EXPECT_EQ(Paints(), 1);
        EXPECT_EQ(SliderArm(), c.lCursorAfter);
    }
}

// Each case presses one command four times from a start; a press that
// moves sends the new position with SBM_SETPOS and repaints.
TEST_F(Navigation, LineAndPageMovesThroughOneKilobyte)
{
    // 1024 samples at zoom 1 make 1024 / 240 = 4 units, positions 0 to 3. A line to the right
    // stops at 720 because 720 + 480 already reaches past the buffer, while a page from 480 still
    // moves, as 480 + 480 = 960 is below 1024.
    const struct {
        USHORT usCmd;
        LONG lView;
        LONG alView[4];
        LONG alPos[4];
    } acase[] = {
        {SB_LINERIGHT, 0, {240, 480, 720, 720}, {1, 2, 3, 3}},
        // The position 4 lies one beyond the range 0 to 3.
        {SB_PAGERIGHT, 0, {480, 960, 960, 960}, {2, 4, 4, 4}},
        {SB_LINELEFT, 720, {480, 240, 0, 0}, {2, 1, 0, 0}},
        {SB_PAGELEFT, 960, {480, 0, 0, 0}, {2, 0, 0, 0}},
        // Less than a page to the left: one line.
        {SB_PAGELEFT, 720, {240, 0, 0, 0}, {1, 0, 0, 0}},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(testing::Message() << "command " << c.usCmd << " from " << c.lView);
        SetBuffer(1024);
        SetView(1, c.lView, 7);
        // Gives the bar its range first. The Deliver after it takes these messages out of the way,
        // so that each press below is compared with its own messages alone.
        SetScrollBar(appstate.sScrollPos);
        Deliver();
        EXPECT_EQ(ControlMessages(), (std::vector<MSG>{SetScrollBarMsg(appstate.sScrollPos, 3), SetThumbSizeMsg(4)}));
        for (int k = 0; k < 4; k++) {
            SCOPED_TRACE(testing::Message() << "press " << k + 1);
            // Worked out before the call, because ScrollView overwrites lViewStart. A press at the
            // limit must post nothing and repaint nothing.
            bool fMoves = c.alView[k] != appstate.lViewStart;
            ScrollView(c.usCmd, 0);
            EXPECT_EQ(appstate.lViewStart, c.alView[k]);
            EXPECT_EQ(appstate.sScrollPos, c.alPos[k]);
            // The cursor is an offset within the screen, so scrolling leaves it at 7 and it comes
            // to mark another sample; a change of zoom keeps the sample instead.
            EXPECT_EQ(appstate.lCursor, 7u);
            Deliver();
            EXPECT_EQ(ControlMessages(), fMoves ? std::vector<MSG>{SetPosMsg(c.alPos[k])} : std::vector<MSG>{});
            EXPECT_EQ(Paints(), fMoves ? 1 : 0);
        }
    }
}

TEST_F(Navigation, MovesNeedASampleBeyondTheScreenOrAWholeStepToTheLeft)
{
    // A move to the right needs view + screen < buffer: 543 + 480 = 1023 moves, 544 + 480 = 1024
    // does not. The step is then taken whole, so a page from 543 starts the screen at 1023, the
    // last sample, and an unaligned start stays unaligned. To the left at zoom 4 a line is 60
    // samples and a page 120: from 60 a page move falls back to one line, from 59 nothing moves.
    const struct {
        LONG cb, lZoom, lView;
        USHORT usCmd;
        LONG lViewAfter;
    } acase[] = {
        {1024, 1, 543, SB_LINERIGHT, 783}, {1024, 1, 543, SB_PAGERIGHT, 1023},   {1024, 1, 544, SB_LINERIGHT, 544},
        {1024, 1, 544, SB_PAGERIGHT, 544}, {1024, 20, 1000, SB_PAGERIGHT, 1000}, {1024, 20, 999, SB_PAGERIGHT, 1023},
        {480, 1, 0, SB_LINERIGHT, 0},      {480, 1, 0, SB_PAGERIGHT, 0},         {100, 1, 0, SB_PAGERIGHT, 0},
        {0, 1, 0, SB_LINERIGHT, 0},        {0, 1, 0, SB_PAGERIGHT, 0},           {1024, 4, 60, SB_PAGELEFT, 0},
        {1024, 4, 59, SB_PAGELEFT, 59},    {1024, 4, 59, SB_LINELEFT, 59},       {1024, 4, 120, SB_PAGELEFT, 0},
        {1024, 1, 0, SB_PAGELEFT, 0},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(testing::Message() << "buffer " << c.cb << ", zoom " << c.lZoom << ", view " << c.lView
                                        << ", command " << c.usCmd);
        SetBuffer(c.cb);
        SetView(c.lZoom, c.lView, 0);
        ScrollView(c.usCmd, 0);
        EXPECT_EQ(appstate.lViewStart, c.lViewAfter);
        Deliver();
        EXPECT_EQ(Paints(), c.lViewAfter != c.lView ? 1 : 0);
    }
}

TEST_F(Navigation, ThumbPositionsMoveTheViewOnlyWhereItIsNotAlready)
{
    SetBuffer(65536);
    SetView(1, 0, 3);

    // The steps build on each other, each starting from the view that the one before left. In the
    // last four rows position 9 would mean view 9 * 240 = 2160, so the view staying at 480 shows
    // that these commands ignore the position.
    const struct {
        USHORT usCmd;
        SHORT sPos;
        LONG lView;
        bool fRepaint;
    } astep[] = {
        {SB_SLIDERTRACK, 5, 1200, true},
        {SB_LINERIGHT, 0, 1440, true},
        // The position acted on last: the view has moved since, so it moves back.
        {SB_SLIDERTRACK, 5, 1200, true},
        {SB_SLIDERPOSITION, 5, 1200, false},
        {SB_SLIDERTRACK, 7, 1680, true},
        {SB_SLIDERPOSITION, 7, 1680, false},
        {SB_SLIDERPOSITION, 2, 480, true},
        {SB_ENDSCROLL, 9, 480, false},
        {0, 9, 480, false},
        {8, 9, 480, false},
        {0xFFFF, 9, 480, false},
    };
    for (const auto &s : astep) {
        SCOPED_TRACE(testing::Message() << "command " << s.usCmd << " at " << s.sPos);
        ScrollView(s.usCmd, s.sPos);
        EXPECT_EQ(appstate.lViewStart, s.lView);
        EXPECT_EQ(appstate.sScrollPos, s.lView / 240);
        EXPECT_EQ(appstate.lCursor, 3u);
        Deliver();
        EXPECT_EQ(Paints(), s.fRepaint ? 1 : 0);
        // The thumb rows tell the scroll bar nothing.
        if (s.usCmd == SB_SLIDERTRACK || s.usCmd == SB_SLIDERPOSITION) {
            EXPECT_TRUE(ControlMessages().empty());
        }
    }
    // The position of the last thumb command. The 9 that came with the later commands must not be
    // stored here.
    EXPECT_EQ(appstate.sLastThumb, 2);
}

// Whatever arrow, page and thumb moves came before, a thumb position leaves
// the panes on the screen that it stands for.
TEST_F(Navigation, AThumbPositionAlwaysShowsItsScreen)
{
    const struct {
        const char *pszWhat;
        LONG cb;
        std::vector<std::pair<USHORT, SHORT>> moves;  // the last one is a thumb move
        LONG lView;
    } acase[] = {
        {"two arrows right, the thumb back to the start",
         65536,
         {{SB_LINERIGHT, 0}, {SB_LINERIGHT, 0}, {SB_SLIDERTRACK, 0}, {SB_SLIDERPOSITION, 0}},
         0},
        {"the thumb to the end, an arrow left, the thumb to the end again",
         7680 * 1024,
         {{SB_SLIDERTRACK, 32767}, {SB_SLIDERPOSITION, 32767}, {SB_LINELEFT, 0}, {SB_SLIDERTRACK, 32767}},
         32767 * 240},
        {"a page right, the thumb to where it stood before",
         65536,
         {{SB_SLIDERTRACK, 3}, {SB_PAGERIGHT, 0}, {SB_SLIDERPOSITION, 3}},
         720},
        {"a page left, the thumb dropped where it last stood",
         65536,
         {{SB_SLIDERTRACK, 9}, {SB_SLIDERPOSITION, 9}, {SB_PAGELEFT, 0}, {SB_SLIDERPOSITION, 9}},
         2160},
        {"1 kB, two pages right past the range, the thumb at the last position",
         1024,
         {{SB_PAGERIGHT, 0}, {SB_PAGERIGHT, 0}, {SB_SLIDERPOSITION, 3}},
         720},
    };
    // In the page right case the thumb sets view 3 * 240 = 720, the page moves it to 1200, and
    // dropping the thumb at 3 again must bring back 720 although the position equals the last one
    // acted on.
    for (const auto &c : acase) {
        SCOPED_TRACE(c.pszWhat);
        SetBuffer(c.cb);
        SetView(1, 0, 0);
        // Makes the first case meaningful: its thumb position 0 equals the last thumb while the
        // view is at 480. A handler that compared only thumb positions would skip the move and
        // leave the panes there.
        appstate.sLastThumb = 0;
        for (const auto &m : c.moves)
            ScrollView(m.first, m.second);
        Deliver();
        EXPECT_EQ(appstate.lViewStart, c.lView);
        EXPECT_EQ(appstate.sScrollPos, c.lView / 240);
        // The moves all came before one Deliver, so their repaints merge into a single WM_PAINT.
        EXPECT_EQ(Paints(), 1);
    }
}

TEST_F(Navigation, ThumbPositionsOutsideTheRangeStayInTheBuffer)
{
    // Positions are held between 0 and the last unit: with 1024 samples 9 becomes 3, and 3 * 240 =
    // 720. A buffer of 100 or 0 samples has no whole unit, and each position then gives view 0.
    const struct {
        LONG cb;
        SHORT sPos;
        LONG lView;
    } acase[] = {
        {1024, 3, 720}, {1024, 9, 720}, {1024, -2, 0}, {1024, -32768, 0}, {100, 1, 0}, {100, -1, 0}, {0, 3, 0},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(testing::Message() << "buffer " << c.cb << ", thumb " << c.sPos);
        SetBuffer(c.cb);
        SetView(1, 0, 0);
        ScrollView(SB_SLIDERTRACK, c.sPos);
        EXPECT_EQ(appstate.lViewStart, c.lView);
        EXPECT_EQ(appstate.sScrollPos, c.lView / 240);
        // The last thumb keeps the position as it came, even -32768, while sScrollPos above holds
        // the limited one.
        EXPECT_EQ(appstate.sLastThumb, c.sPos);
    }
}

TEST_F(Navigation, SliderNotificationsMoveShowAndHideTheBar)
{
    // The arm position comes in pixels and is divided by the zoom of 4: 80 gives offset 20, 83
    // also gives 20. Gaining or losing the focus only shows or hides the bar at offset 10 and
    // ignores the position; other codes change nothing.
    const struct {
        USHORT usCode;
        bool fShown;
        ULONG ulPos;
        bool fShownAfter;
        ULONG lCursorAfter;
    } acase[] = {
        {SLN_SLIDERTRACK, true, 80, true, 20},
        {SLN_SLIDERTRACK, false, 80, true, 20},
        // An unsigned division: the arm between two increments counts as the lower.
        {SLN_CHANGE, true, 83, true, 20},
        {SLN_CHANGE, false, 40, true, 10},
        {SLN_SETFOCUS, true, 80, true, 10},
        {SLN_SETFOCUS, false, 80, true, 10},
        {SLN_KILLFOCUS, true, 80, false, 10},
        {SLN_KILLFOCUS, false, 80, false, 10},
        {0, true, 80, true, 10},
        {5, false, 80, false, 10},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(testing::Message() << "code " << c.usCode << (c.fShown ? ", bar shown" : ", bar hidden"));
        SetBuffer(1024);
        SetView(4, 0, 10);
        if (c.fShown) ToggleCursor(10);
        // Checks the starting state on the screen, since the comparisons after the notification
        // mean little without it.
        ASSERT_EQ(ColumnInverted(10), c.fShown);

        SliderNotify(c.usCode, c.ulPos);
        EXPECT_EQ(appstate.fCursorShown, c.fShownAfter ? 1 : 0);
        EXPECT_EQ(appstate.lCursor, c.lCursorAfter);
        // The bar is drawn by inverting a column, so the flag and the screen must agree. If they
        // got out of step, the next toggle would draw a bar where it should remove one.
        EXPECT_EQ(ColumnInverted(c.lCursorAfter), c.fShownAfter);
        if (c.lCursorAfter != 10) {
            EXPECT_FALSE(ColumnInverted(10));
        }
        Deliver();
        EXPECT_TRUE(ControlMessages().empty());
        EXPECT_EQ(Paints(), 0);
        // A repaint takes the bar away, and the next case starts clean.
        RepaintPanes();
        Deliver();
    }
}

TEST_F(Navigation, SetScrollBarPostsRangeAndThumbSize)
{
    // The last position is units - 1, at most 32767, and the thumb size is one more than that. At
    // zoom 20 a unit is 12 samples, so 1024 / 12 = 85 units end at 84; an empty buffer gives -1
    // and size 0.
    const struct {
        LONG cb, lZoom;
        SHORT sPos;
        LONG lLast;
    } acase[] = {
        {0, 1, 0, -1},
        {1024, 1, 0, 3},
        {1024, 20, 5, 84},
        {65536, 9, 2, 2519},
        // The most units that keep one position each.
        {7680 * 1024, 1, 0, 32767},
        {384 * 1024, 20, 0, 32767},
        // Longer buffers share the same 32768 positions.
        {7681 * 1024, 1, 0, 32767},
        {2097151 * 1024, 20, 0, 32767},
    };
    for (const auto &c : acase) {
        SCOPED_TRACE(testing::Message() << "buffer " << c.cb << ", zoom " << c.lZoom);
        // Only the length is set, with no memory behind it: the last row stands for almost 2 GB,
        // and SetScrollBar needs just the count.
        appstate.cbBuffer = c.cb;
        appstate.lZoom = c.lZoom;
        SetScrollBar(c.sPos);
        EXPECT_EQ(appstate.sScrollPos, c.sPos);
        Deliver();
        EXPECT_EQ(ControlMessages(),
                  (std::vector<MSG>{SetScrollBarMsg(c.sPos, c.lLast), SetThumbSizeMsg(c.lLast + 1)}));
    }
}

TEST_F(Navigation, SetScrollPosAndSetSliderArmPostTheirMessages)
{
    // SetScrollPos takes the position unchecked, so -3 reaches both the field and the message;
    // keeping it in range is up to the caller. 479 is the last offset of a screen at zoom 1.
    SetScrollPos(-3);
    SetSliderArm(479);
    EXPECT_EQ(appstate.sScrollPos, -3);
    Deliver();
    EXPECT_EQ(ControlMessages(), (std::vector<MSG>{SetPosMsg(-3), SetArmMsg(479)}));
    EXPECT_EQ(SliderArm(), 479u);
}

}  // namespace
}  // namespace viewtest

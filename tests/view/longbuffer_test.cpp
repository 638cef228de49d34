// SPDX-License-Identifier: GPL-3.0-or-later
// Buffers of more than 32768 scroll units, which the 16-bit scroll bar cannot
// give a position each: every sample stays reachable, and no thumb position,
// line or page move starts the screen outside the buffer.
#include <gtest/gtest.h>

#include "common/state.h"
#include "tests/view/fixture.h"
#include "view/view.h"

namespace viewtest {
namespace {

typedef ViewTest LongBuffer;

// Only the length matters here: nothing reads the samples.
const struct {
    LONG lZoom;
    LONG cKb;
} alSize[] = {
    {1, 7681}, {1, 65536}, {1, 2097151}, {9, 100000}, {20, 385}, {20, 2097151},
};

// The view start that thumb position sPos gives, acted on whatever the last.
LONG ThumbView(SHORT sPos)
{
    appstate.sLastThumb = (SHORT)(sPos ^ 1);
    ScrollView(SB_SLIDERTRACK, sPos);
    EXPECT_EQ(appstate.sScrollPos, sPos);
    return appstate.lViewStart;
}

void SetLength(LONG lZoom, LONG cKb)
{
    appstate.lZoom = lZoom;
    appstate.cbBuffer = cKb * 1024;
    appstate.lViewStart = 0;
    appstate.sScrollPos = 0;
}

TEST_F(LongBuffer, TheThumbSpansTheWholeBuffer)
{
    for (const auto &s : alSize) {
        SCOPED_TRACE(testing::Message() << s.cKb << " kB at zoom " << s.lZoom);
        SetLength(s.lZoom, s.cKb);
        LONG lLine = 240 / s.lZoom;
        LONG lPage = 480 / s.lZoom;
        LONG cUnits = appstate.cbBuffer / lLine;
        ASSERT_GT(cUnits, 32768);

        EXPECT_EQ(ThumbView(0), 0);
        // The last position shows the last unit, and with it the last sample.
        LONG lLast = ThumbView(32767);
        EXPECT_EQ(lLast, (cUnits - 1) * lLine);
        EXPECT_LT(lLast, appstate.cbBuffer);
        EXPECT_GE(lLast + lPage, appstate.cbBuffer);

        LONG lPrev = -1;
        for (LONG p = 0; p <= 32767; p += (p % 7 == 0) ? 1 : 331) {
            LONG lView = ThumbView((SHORT)p);
            ASSERT_EQ(lView % lLine, 0) << "position " << p;
            ASSERT_GT(lView, lPrev) << "position " << p;
            ASSERT_LT(lView, appstate.cbBuffer) << "position " << p;
            lPrev = lView;
        }
    }
}

// After a line or page move the bar's position is the one whose screen
// starts at the view or, failing that, the nearest before it.
TEST_F(LongBuffer, LineAndPageMovesKeepThePositionInStep)
{
    const USHORT ausCmd[] = {SB_LINERIGHT, SB_PAGERIGHT, SB_LINELEFT, SB_PAGELEFT};
    for (const auto &s : alSize) {
        SCOPED_TRACE(testing::Message() << s.cKb << " kB at zoom " << s.lZoom);
        SetLength(s.lZoom, s.cKb);
        for (SHORT sFrom : {(SHORT)0, (SHORT)1, (SHORT)16384, (SHORT)32766, (SHORT)32767}) {
            for (USHORT usCmd : ausCmd) {
                SCOPED_TRACE(testing::Message() << "command " << usCmd << " from position " << sFrom);
                LONG lFrom = ThumbView(sFrom);
                ScrollView(usCmd, 0);
                LONG lView = appstate.lViewStart;
                SHORT sPos = appstate.sScrollPos;
                ASSERT_GE(lView, 0);
                ASSERT_LT(lView, appstate.cbBuffer);
                if (lView == lFrom) continue;
                ASSERT_GE(sPos, 0);
                ASSERT_LE(sPos, 32767);
                Deliver();
                EXPECT_EQ(ControlMessages(), std::vector<MSG>{SetPosMsg(sPos)});
                EXPECT_LE(ThumbView(sPos), lView);
                if (sPos < 32767) {
                    EXPECT_GT(ThumbView((SHORT)(sPos + 1)), lView);
                }
            }
        }
    }
}

TEST_F(LongBuffer, LineMovesReachTheLastSampleAndStop)
{
    SetLength(20, 385);
    LONG lPage = 24;
    LONG lView = ThumbView(32000);
    for (int k = 0; k < 100000 && appstate.lViewStart + lPage < appstate.cbBuffer; k++) {
        ScrollView(SB_LINERIGHT, 0);
        ASSERT_GT(appstate.lViewStart, lView);
        lView = appstate.lViewStart;
    }
    EXPECT_GE(lView + lPage, appstate.cbBuffer);
    EXPECT_LT(lView, appstate.cbBuffer);
    EXPECT_EQ(appstate.sScrollPos, 32767);
    ScrollView(SB_LINERIGHT, 0);
    ScrollView(SB_PAGERIGHT, 0);
    EXPECT_EQ(appstate.lViewStart, lView);
}

TEST_F(LongBuffer, ZoomSendsTheMappedPosition)
{
    SetLength(1, 65536);
    ThumbView(16384);
    LONG lView = appstate.lViewStart;
    Deliver();

    ChangeZoom(20);
    EXPECT_EQ(appstate.lViewStart, lView);
    SHORT sPos = appstate.sScrollPos;
    Deliver();
    EXPECT_EQ(ControlMessages(),
              (std::vector<MSG>{SetScrollBarMsg(sPos, 32767), SetThumbSizeMsg(32768), SetArmMsg(0)}));
    EXPECT_LE(ThumbView(sPos), lView);
    EXPECT_GT(ThumbView((SHORT)(sPos + 1)), lView);
}

// At exactly 32768 units every position keeps its own unit.
TEST_F(LongBuffer, ThirtyTwoThousandUnitsMapOneToOne)
{
    SetLength(1, 7680);
    EXPECT_EQ(ThumbView(32767), 32767 * 240);
    EXPECT_EQ(ThumbView(12345), 12345 * 240);
    ScrollView(SB_PAGELEFT, 0);
    EXPECT_EQ(appstate.sScrollPos, 12343);
    EXPECT_EQ(appstate.lViewStart, 12343 * 240);
}

}  // namespace
}  // namespace viewtest

// SPDX-License-Identifier: GPL-3.0-or-later
// Zoom, the scroll bar and the slider: which samples the panes show and where
// the cursor stands.
//
// The scroll bar's positions are SHORTs. A buffer of up to 32768 scroll units
// (lLine samples each) has a position for every unit: position p is the screen
// at sample p * lLine. A longer buffer gets a bar of 32768 positions, and
// position p shows unit p * (units - 1) / 32767, rounded down, so that the
// first and the last position show the first and the last unit. Line and page
// moves step whole units as always; the position they send is then the last
// one whose screen starts at or before the view. In both cases a thumb
// position outside the bar's range counts as the nearest end of it, so the
// screen never starts before the first sample or past the last.
#include "view/view.h"

#include "common/state.h"
#include "common/zoom.h"
#include "display/display.h"

// The most scroll units that get a bar position each, and the last position
// of a bar for a longer buffer.
#define SCROLL_UNITS_EXACT 32768
#define POS_LAST_MAX 32767

static LONG ScrollUnits(void) { return appstate.cbBuffer / ZoomLine(appstate.lZoom); }

SHORT ScrollPosOfView(LONG lStart)
{
    LONG lUnits = ScrollUnits();
    LONG lUnit = lStart / ZoomLine(appstate.lZoom);
    int64_t llPos;

    if (lUnits <= SCROLL_UNITS_EXACT) return (SHORT)lUnit;
    // The last position whose screen starts at or before lStart.
    llPos = ((int64_t)(lUnit + 1) * POS_LAST_MAX - 1) / (lUnits - 1);
    return (SHORT)(llPos > POS_LAST_MAX ? POS_LAST_MAX : llPos);
}

// The last position of the bar's range; below 0 when the buffer holds less
// than one scroll unit.
static LONG LastScrollPos(void)
{
    LONG lUnits = ScrollUnits();

    return lUnits <= SCROLL_UNITS_EXACT ? lUnits - 1 : POS_LAST_MAX;
}

static LONG ClampScrollPos(SHORT sPos)
{
    LONG lLast = LastScrollPos();

    if (sPos > lLast) return lLast < 0 ? 0 : lLast;
    return sPos < 0 ? 0 : sPos;
}

static LONG ViewOfScrollPos(LONG lPos)
{
    LONG lUnits = ScrollUnits();
    LONG lLine = ZoomLine(appstate.lZoom);

    if (lUnits <= SCROLL_UNITS_EXACT) return lPos * lLine;
    return (LONG)((int64_t)lPos * (lUnits - 1) / POS_LAST_MAX) * lLine;
}

void SetScrollBar(SHORT sPos)
{
    LONG lLast = LastScrollPos();

    appstate.sScrollPos = sPos;
    WinPostMsg(appstate.hwndScroll, SBM_SETSCROLLBAR, MPFROMLONG((LONG)sPos), MPFROM2SHORT(0, lLast));
    WinPostMsg(appstate.hwndScroll, SBM_SETTHUMBSIZE, MPFROM2SHORT(0, lLast + 1), MPVOID);
}

void SetScrollPos(SHORT sPos)
{
    appstate.sScrollPos = sPos;
    WinPostMsg(appstate.hwndScroll, SBM_SETPOS, MPFROMLONG((LONG)sPos), MPVOID);
}

void SetSliderArm(LONG lPos)
{
    WinPostMsg(appstate.hwndSlider, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
               MPFROMLONG(lPos));
}

void ChangeZoom(LONG z)
{
    LONG lLine;
    LONG r;

    if (z == appstate.lZoom) return;
    appstate.lZoom = z;
    lLine = ZoomLine(z);
    r = appstate.lViewStart % lLine;
    appstate.lViewStart -= r;
    appstate.lCursor += (ULONG)r;
    // A negative offset, seen unsigned, is too large as well.
    if (appstate.lCursor > (ULONG)(ZoomPage(z) - 1)) appstate.lCursor = 0;
    SetScrollBar(ScrollPosOfView(appstate.lViewStart));
    CreateSlider();
    SetSliderArm((LONG)appstate.lCursor);
    RepaintPanes();
}

// A line or page move of lSteps scroll units.
static void MoveView(LONG lStart, LONG lSteps)
{
    appstate.lViewStart = lStart;
    if (ScrollUnits() <= SCROLL_UNITS_EXACT)
        SetScrollPos((SHORT)(appstate.sScrollPos + lSteps));
    else
        SetScrollPos(ScrollPosOfView(lStart));
    RepaintPanes();
}

void ScrollView(USHORT usCmd, SHORT sPos)
{
    LONG lLine = ZoomLine(appstate.lZoom);
    LONG lPage = ZoomPage(appstate.lZoom);
    LONG lStart = appstate.lViewStart;
    // A move to the right needs sample lStart + lPage to exist.
    BOOL fRight = lStart <= appstate.cbBuffer - lPage - 1;
    LONG lPos;

    switch (usCmd) {
        case SB_PAGELEFT:
            if (lStart >= lPage) {
                MoveView(lStart - lPage, -2);
                break;
            }
            [[fallthrough]];
        case SB_LINELEFT:
            if (lStart >= lLine) MoveView(lStart - lLine, -1);
            break;
        case SB_LINERIGHT:
            if (fRight) MoveView(lStart + lLine, 1);
            break;
        case SB_PAGERIGHT:
            if (fRight) MoveView(lStart + lPage, 2);
            break;
        case SB_SLIDERTRACK:
        case SB_SLIDERPOSITION:
            // The thumb's position is compared with the view, not with the last
            // thumb position: line and page moves change the view too, and a
            // thumb dropped where it last stood must still bring the view there.
            // The release after a drag reports where the view already is, which
            // repaints nothing.
            lPos = ClampScrollPos(sPos);
            lStart = ViewOfScrollPos(lPos);
            appstate.sLastThumb = sPos;
            appstate.sScrollPos = (SHORT)lPos;
            if (lStart != appstate.lViewStart) {
                appstate.lViewStart = lStart;
                RepaintPanes();
            }
            break;
    }
}

void SliderNotify(USHORT usCode, ULONG ulPos)
{
    switch (usCode) {
        case SLN_CHANGE:
        case SLN_SLIDERTRACK:
            if (appstate.fCursorShown == 1) ToggleCursor(appstate.lCursor);
            ToggleCursor(ulPos / (ULONG)appstate.lZoom);
            break;
        case SLN_SETFOCUS:
            if (appstate.fCursorShown == 0) ToggleCursor(appstate.lCursor);
            break;
        case SLN_KILLFOCUS:
            if (appstate.fCursorShown == 1) ToggleCursor(appstate.lCursor);
            break;
    }
}

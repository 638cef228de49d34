// SPDX-License-Identifier: GPL-3.0-or-later
// WC_SCROLLBAR, horizontal: arrow buttons at both ends, a shaft and a thumb.
// The bar reports what the user does; its owner moves it with SBM_SETPOS.
#include <algorithm>

#include "platform/controls/classes.h"
#include "platform/controls/ctlutil.h"

namespace plat {

namespace {

enum TRACK { TRACK_NONE, TRACK_LINELEFT, TRACK_LINERIGHT, TRACK_PAGELEFT, TRACK_PAGERIGHT, TRACK_THUMB };

struct SCROLL {
    SHORT sFirst = 0, sLast = 0, sPos = 0;
    SHORT sVisible = 0, sTotal = 0;
    TRACK track = TRACK_NONE;    // what button 1 went down on, while it is held
    LONG dxGrab = 0;             // the pointer's distance from the thumb's left edge
    SHORT sTrack = 0;            // the position the dragged thumb stands for
    bool fTracked = false;       // the dragged thumb has reported a position
    POINTL ptlPointer = {0, 0};  // where the pointer is while button 1 is held
    bool fFocus = false;
};

constexpr LONG MIN_THUMB = 8;

struct LAYOUT {
    RECTL rclLeft, rclRight;  // the arrow buttons
    LONG xShaft, cxShaft;     // the shaft between them
    LONG cxThumb;
};

bool IsEmpty(const SCROLL *ps) { return ps->sLast < ps->sFirst; }

// With no visible part the thumb keeps a fixed size, square to the bar.
LAYOUT Layout(HWND hwnd, const SCROLL *ps)
{
    RECTL r = LookWindowRect(hwnd);
    LONG cx = r.xRight, cy = r.yTop;
    LONG cxArrow = std::min(cy, cx / 2);
    LAYOUT l;
    l.rclLeft = RECTL{0, 0, cxArrow, cy};
    l.rclRight = RECTL{cx - cxArrow, 0, cx, cy};
    l.xShaft = cxArrow;
    l.cxShaft = std::max<LONG>(0, cx - 2 * cxArrow);
    if (ps->sVisible > 0 && ps->sTotal > 0)
        l.cxThumb = std::max<LONG>(MIN_THUMB, (LONG)((int64_t)l.cxShaft * ps->sVisible / ps->sTotal));
    else
        l.cxThumb = std::max(MIN_THUMB, cy);
    l.cxThumb = std::min(l.cxThumb, l.cxShaft);
    return l;
}

LONG ThumbLeft(const LAYOUT &l, const SCROLL *ps, SHORT sPos)
{
    LONG n = ps->sLast - ps->sFirst;
    if (n <= 0) return l.xShaft;
    LONG d = std::clamp<LONG>(sPos, ps->sFirst, ps->sLast) - ps->sFirst;
    return l.xShaft + (LONG)((int64_t)(l.cxShaft - l.cxThumb) * d / n);
}

// The position whose thumb lies nearest to a thumb's left edge at x.
SHORT PosAt(const LAYOUT &l, const SCROLL *ps, LONG xThumb)
{
    LONG cxTravel = l.cxShaft - l.cxThumb;
    LONG n = ps->sLast - ps->sFirst;
    if (cxTravel <= 0 || n <= 0) return ps->sFirst;
    LONG d = std::clamp<LONG>(xThumb - l.xShaft, 0, cxTravel);
    return (SHORT)(ps->sFirst + (LONG)(((int64_t)d * n + cxTravel / 2) / cxTravel));
}

void Report(HWND hwnd, SHORT sPos, USHORT usCmd)
{
    CtlNotify(hwnd, WM_HSCROLL, MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)), MPFROM2SHORT(sPos, usCmd));
}

void PaintArrow(HPS hps, const RECTL &r, bool fLeft, bool fPressed, bool fEnabled)
{
    if (fPressed) {
        GpiFrameRect(hps, r, SYSCLR_BUTTONDARK, SYSCLR_BUTTONDARK);
        GpiFillBox(hps, r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1, SYSCLR_BUTTONMIDDLE);
    } else {
        CtlRaisedFace(hps, r);
        GpiFrameRect(hps, RECTL{r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1}, SYSCLR_BUTTONMIDDLE,
                     SYSCLR_BUTTONDARK);
    }
    RECTL ra = fPressed ? RECTL{r.xLeft + 1, r.yBottom - 1, r.xRight + 1, r.yTop - 1} : r;
    CtlArrow(hps, ra, fLeft, fEnabled ? SYSCLR_WINDOWTEXT : SYSCLR_DISABLEDTEXT);
}

// The shaft is a fine checker of white and light grey, the period look.
void PaintShaft(HPS hps, LONG xLeft, LONG xRight, LONG cy, bool fPressed)
{
    GpiFillBox(hps, xLeft, 0, xRight, cy, fPressed ? SYSCLR_BUTTONDARK : SYSCLR_BUTTONMIDDLE);
    if (fPressed) return;
    GpiSetColor(hps, SYSCLR_BUTTONLIGHT);
    RECTL rcl = {xLeft, 0, xRight, cy};
    GpiFillChecker(hps, &rcl, 1, 0);
}

void Paint(HPS hps, HWND hwnd, const SCROLL *ps)
{
    RECTL r = LookWindowRect(hwnd);
    LAYOUT l = Layout(hwnd, ps);
    bool fLive = !IsEmpty(ps) && CtlEnabled(hwnd);
    PaintArrow(hps, l.rclLeft, true, ps->track == TRACK_LINELEFT, fLive);
    PaintArrow(hps, l.rclRight, false, ps->track == TRACK_LINERIGHT, fLive);
    LONG xEnd = l.xShaft + l.cxShaft;
    if (!fLive) {
        PaintShaft(hps, l.xShaft, xEnd, r.yTop, false);
        return;
    }
    bool fDragging = ps->track == TRACK_THUMB;
    bool fAutoTrack = WinQueryWindowStyle(hwnd) & SBS_AUTOTRACK;
    LONG xThumb = ThumbLeft(l, ps, fDragging && fAutoTrack ? ps->sTrack : ps->sPos);
    PaintShaft(hps, l.xShaft, xThumb, r.yTop, ps->track == TRACK_PAGELEFT);
    PaintShaft(hps, xThumb + l.cxThumb, xEnd, r.yTop, ps->track == TRACK_PAGERIGHT);
    RECTL rt = {xThumb, 0, xThumb + l.cxThumb, r.yTop};
    CtlRaisedFace(hps, rt);
    GpiFrameRect(hps, RECTL{rt.xLeft + 1, 1, rt.xRight - 1, rt.yTop - 1}, SYSCLR_BUTTONMIDDLE, SYSCLR_BUTTONDARK);
    if (ps->fFocus) CtlFocusRect(hps, RECTL{rt.xLeft + 3, 3, rt.xRight - 3, rt.yTop - 3});
    // Without SBS_AUTOTRACK the thumb stays while an outline shows where it would go.
    if (fDragging && !fAutoTrack) {
        LONG xTrack = ThumbLeft(l, ps, ps->sTrack);
        CtlFocusRect(hps, RECTL{xTrack, 0, xTrack + l.cxThumb, r.yTop});
    }
}

void OnButtonDown(HWND hwnd, SCROLL *ps, POINTL ptl)
{
    if (IsEmpty(ps)) return;
    LAYOUT l = Layout(hwnd, ps);
    LONG xThumb = ThumbLeft(l, ps, ps->sPos);
    USHORT usCmd;
    if (CtlInRect(l.rclLeft, ptl)) {
        ps->track = TRACK_LINELEFT;
        usCmd = SB_LINELEFT;
    } else if (CtlInRect(l.rclRight, ptl)) {
        ps->track = TRACK_LINERIGHT;
        usCmd = SB_LINERIGHT;
    } else if (ptl.x < xThumb) {
        ps->track = TRACK_PAGELEFT;
        usCmd = SB_PAGELEFT;
    } else if (ptl.x >= xThumb + l.cxThumb) {
        ps->track = TRACK_PAGERIGHT;
        usCmd = SB_PAGERIGHT;
    } else {
        ps->track = TRACK_THUMB;
        ps->dxGrab = ptl.x - xThumb;
        ps->sTrack = ps->sPos;
        ps->fTracked = false;
        usCmd = 0;
    }
    ps->ptlPointer = ptl;
    WinSetCapture(HWND_DESKTOP, hwnd);
    CtlInvalidate(hwnd);
    if (!usCmd) return;
    Report(hwnd, ps->sPos, usCmd);
    WinStartTimer(0, hwnd, TID_REPEAT, REPEAT_DELAY_MS);
}

// The command that a held arrow or shaft repeats now: none while the
// pointer is off the part pressed (or the thumb has come to it), and the
// repeat ends once the bar stands at the end it moves to.
USHORT RepeatCommand(HWND hwnd, const SCROLL *ps, bool *pfEnd)
{
    LAYOUT l = Layout(hwnd, ps);
    LONG xThumb = ThumbLeft(l, ps, ps->sPos);
    const POINTL &p = ps->ptlPointer;
    bool fIn = p.y >= 0 && p.y < l.rclLeft.yTop;
    switch (ps->track) {
        case TRACK_LINELEFT:
            *pfEnd = ps->sPos <= ps->sFirst;
            return CtlInRect(l.rclLeft, p) ? SB_LINELEFT : 0;
        case TRACK_LINERIGHT:
            *pfEnd = ps->sPos >= ps->sLast;
            return CtlInRect(l.rclRight, p) ? SB_LINERIGHT : 0;
        case TRACK_PAGELEFT:
            *pfEnd = ps->sPos <= ps->sFirst;
            return fIn && p.x >= l.xShaft && p.x < xThumb ? SB_PAGELEFT : 0;
        case TRACK_PAGERIGHT:
            *pfEnd = ps->sPos >= ps->sLast;
            return fIn && p.x >= xThumb + l.cxThumb && p.x < l.xShaft + l.cxShaft ? SB_PAGERIGHT : 0;
        default:
            *pfEnd = true;
            return 0;
    }
}

void OnRepeat(HWND hwnd, SCROLL *ps)
{
    bool fEnd;
    USHORT usCmd = RepeatCommand(hwnd, ps, &fEnd);
    if (fEnd || !CtlEnabled(hwnd)) {
        WinStopTimer(0, hwnd, TID_REPEAT);
        return;
    }
    WinStartTimer(0, hwnd, TID_REPEAT, REPEAT_RATE_MS);
    if (usCmd) Report(hwnd, ps->sPos, usCmd);
}

void OnMouseMove(HWND hwnd, SCROLL *ps, POINTL ptl)
{
    ps->ptlPointer = ptl;
    if (ps->track != TRACK_THUMB) return;
    SHORT sPos = PosAt(Layout(hwnd, ps), ps, ptl.x - ps->dxGrab);
    if (sPos == ps->sTrack) return;
    ps->sTrack = sPos;
    ps->fTracked = true;
    CtlInvalidate(hwnd);
    Report(hwnd, sPos, SB_SLIDERTRACK);
}

// The bar keeps a dropped thumb where it was dropped; line and page moves
// wait for the owner's SBM_SETPOS. A thumb let go without having moved
// reports no position: the owner's view may lie between two positions, and
// the one under the thumb would move it.
void OnButtonUp(HWND hwnd, SCROLL *ps)
{
    TRACK track = ps->track;
    if (track == TRACK_NONE) return;
    ps->track = TRACK_NONE;
    WinStopTimer(0, hwnd, TID_REPEAT);
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    CtlInvalidate(hwnd);
    SHORT sPos = ps->sPos;
    if (track == TRACK_THUMB && ps->fTracked) {
        sPos = ps->sPos = ps->sTrack;
        Report(hwnd, sPos, SB_SLIDERPOSITION);
    }
    Report(hwnd, sPos, SB_ENDSCROLL);
}

MRESULT OnChar(HWND hwnd, SCROLL *ps, MPARAM mp1, MPARAM mp2)
{
    USHORT fs = SHORT1FROMMP(mp1);
    USHORT usCmd = 0;
    if ((fs & KC_VIRTUALKEY) && !(fs & (KC_KEYUP | KC_ALT | KC_CTRL)) && !IsEmpty(ps) && CtlEnabled(hwnd)) {
        switch (SHORT2FROMMP(mp2)) {
            case VK_LEFT:
                usCmd = SB_LINELEFT;
                break;
            case VK_RIGHT:
                usCmd = SB_LINERIGHT;
                break;
            case VK_PAGEUP:
                usCmd = SB_PAGELEFT;
                break;
            case VK_PAGEDOWN:
                usCmd = SB_PAGERIGHT;
                break;
        }
    }
    if (!usCmd) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    // Only key-down events arrive, so each key is a whole command.
    SHORT sPos = ps->sPos;
    Report(hwnd, sPos, usCmd);
    Report(hwnd, sPos, SB_ENDSCROLL);
    return MRFROMLONG(TRUE);
}

void SetRange(SCROLL *ps, SHORT sPos, SHORT sFirst, SHORT sLast)
{
    ps->sFirst = sFirst;
    ps->sLast = sLast;
    ps->sPos = IsEmpty(ps) ? sPos : std::clamp(sPos, sFirst, sLast);
}

}  // namespace

MRESULT ScrollBarWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    MRESULT mr;
    SCROLL *ps = CtlRecord<SCROLL>(hwnd, msg, mp1, mp2, &mr);
    if (!ps) return mr;
    switch (msg) {
        case WM_CREATE:
            if (const SBCDATA *psbcd = static_cast<const SBCDATA *>(PVOIDFROMMP(mp1));
                psbcd && psbcd->cb >= sizeof(SBCDATA)) {
                SetRange(ps, psbcd->posThumb, psbcd->posFirst, psbcd->posLast);
                ps->sVisible = psbcd->cVisible;
                ps->sTotal = psbcd->cTotal;
            }
            return MRFROMLONG(FALSE);
        case WM_PAINT:
            CtlPaint(hwnd, [&](HPS hps) { Paint(hps, hwnd, ps); });
            return 0;
        case WM_BUTTON1DOWN:
            if (CtlEnabled(hwnd)) OnButtonDown(hwnd, ps, CtlMousePoint(mp1));
            return MRFROMLONG(TRUE);
        case WM_MOUSEMOVE:
            OnMouseMove(hwnd, ps, CtlMousePoint(mp1));
            return MRFROMLONG(TRUE);
        case WM_BUTTON1UP:
            OnButtonUp(hwnd, ps);
            return MRFROMLONG(TRUE);
        case WM_TIMER:
            if (SHORT1FROMMP(mp1) == TID_REPEAT) OnRepeat(hwnd, ps);
            return 0;
        case WM_CHAR:
            return OnChar(hwnd, ps, mp1, mp2);
        case WM_SETFOCUS:
            ps->fFocus = SHORT1FROMMP(mp2) != FALSE;
            CtlInvalidate(hwnd);
            return 0;
        case WM_ENABLE:
            CtlInvalidate(hwnd);
            return 0;
        case SBM_SETSCROLLBAR:
            SetRange(ps, (SHORT)SHORT1FROMMP(mp1), (SHORT)SHORT1FROMMP(mp2), (SHORT)SHORT2FROMMP(mp2));
            CtlInvalidate(hwnd);
            return MRFROMLONG(TRUE);
        case SBM_SETPOS:
            SetRange(ps, (SHORT)SHORT1FROMMP(mp1), ps->sFirst, ps->sLast);
            CtlInvalidate(hwnd);
            return MRFROMLONG(TRUE);
        case SBM_QUERYPOS:
            return MRFROMSHORT(ps->sPos);
        case SBM_QUERYRANGE:
            return MPFROM2SHORT(ps->sFirst, ps->sLast);
        case SBM_SETTHUMBSIZE:
            ps->sVisible = (SHORT)SHORT1FROMMP(mp1);
            ps->sTotal = (SHORT)SHORT2FROMMP(mp1);
            CtlInvalidate(hwnd);
            return MRFROMLONG(TRUE);
        case WM_QUERYDLGCODE:
            return MRFROMLONG(DLGC_SCROLLBAR);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace plat

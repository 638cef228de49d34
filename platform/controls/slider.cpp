// SPDX-License-Identifier: GPL-3.0-or-later
// WC_SLIDER, horizontal, home at the left: a shaft with increments, an arm,
// tick marks under the shaft and, with SLS_BUTTONSLEFT, two arrow buttons at
// the left end. The arm's position is reported in pixels from the home end:
// increment k lies k * spacing pixels from increment 0. The arm always stands
// on an increment, as SLS_SNAPTOINCREMENT asks; the second scale is not shown.
#include <algorithm>

#include "platform/controls/classes.h"
#include "platform/controls/ctlutil.h"

namespace plat {

namespace {

enum TRACK { TRACK_NONE, TRACK_ARM, TRACK_BACK, TRACK_FORWARD };

struct SLIDER {
    LONG cIncrements = 1;
    LONG cxSpacingGiven = 0;  // 0: worked out from the width
    LONG iArm = 0;
    TRACK track = TRACK_NONE;
    LONG dxGrab = 0;             // the pointer's distance from the arm's centre
    LONG iStart = 0;             // the arm's increment when the drag began
    POINTL ptlPointer = {0, 0};  // where the pointer is while button 1 is held
    bool fFocus = false;
};

// Horizontal layout. With the buttons, increment 0 stands at x 21, so that a
// 507-pixel slider has exactly 480 pixels for its increments.
constexpr LONG BUTTON_CX = 8;
constexpr LONG HOME_GAP = 5;      // from the buttons (or the left edge) to increment 0
constexpr LONG END_GAP = 6;       // from the last usable pixel to the right edge
constexpr LONG ARM_HALF = 2;      // the arm is 2 * ARM_HALF + 1 pixels wide
constexpr LONG MIN_TICK_GAP = 8;  // ticks closer than this would smear together

struct LAYOUT {
    LONG cx, cy;
    bool fButtons;
    LONG xHome;      // the centre of increment 0
    LONG cxSpacing;  // pixels from one increment to the next
    RECTL rclBack, rclForward, rclGroove, rclFocus;
    LONG yArmBottom, yArmTop;
};

LAYOUT Layout(HWND hwnd, const SLIDER *psl)
{
    RECTL r = LookWindowRect(hwnd);
    LAYOUT l;
    l.cx = r.xRight;
    l.cy = r.yTop;
    l.fButtons = WinQueryWindowStyle(hwnd) & SLS_BUTTONSLEFT;
    LONG xStart = l.fButtons ? 2 * BUTTON_CX : 0;
    l.xHome = xStart + HOME_GAP;
    LONG cxUsable = l.cx - l.xHome - END_GAP;
    l.cxSpacing = psl->cxSpacingGiven ? psl->cxSpacingGiven : std::max<LONG>(1, cxUsable / psl->cIncrements);
    l.rclBack = RECTL{0, 0, BUTTON_CX, l.cy};
    l.rclForward = RECTL{BUTTON_CX, 0, 2 * BUTTON_CX, l.cy};
    l.yArmBottom = 3;
    l.yArmTop = std::max<LONG>(l.yArmBottom + 3, l.cy - 1);
    LONG yMid = (l.yArmBottom + l.yArmTop - 1) / 2;
    l.rclGroove = RECTL{l.xHome - ARM_HALF - 1, yMid - 2, l.cx - END_GAP + ARM_HALF + 1, yMid + 3};
    l.rclFocus = RECTL{l.rclGroove.xLeft - 1, 2, l.cx - 1, l.cy};
    return l;
}

LONG ArmX(const LAYOUT &l, LONG i) { return l.xHome + i * l.cxSpacing; }

LONG IndexAt(const LAYOUT &l, const SLIDER *psl, LONG x)
{
    LONG d = x - l.xHome;
    LONG i = d < 0 ? 0 : (d + l.cxSpacing / 2) / l.cxSpacing;
    return std::clamp<LONG>(i, 0, psl->cIncrements - 1);
}

void Notify(HWND hwnd, USHORT usCode, MPARAM mp2)
{
    CtlNotify(hwnd, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), usCode), mp2);
}

void NotifyArm(HWND hwnd, USHORT usCode, LONG i)
{
    Notify(hwnd, usCode, MPFROMLONG(i * Layout(hwnd, CtlData<SLIDER>(hwnd)).cxSpacing));
}

// Moves the arm; true if it moved.
bool MoveArm(HWND hwnd, SLIDER *psl, LONG i)
{
    i = std::clamp<LONG>(i, 0, psl->cIncrements - 1);
    if (i == psl->iArm) return false;
    psl->iArm = i;
    CtlInvalidate(hwnd);
    return true;
}

void PaintButton(HPS hps, const RECTL &r, bool fLeft, bool fPressed, bool fEnabled)
{
    if (fPressed) {
        GpiFrameRect(hps, r, SYSCLR_BUTTONDARK, SYSCLR_BUTTONDARK);
        GpiFillBox(hps, r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1, SYSCLR_BUTTONMIDDLE);
    } else {
        GpiFrameRect(hps, r, SYSCLR_BUTTONLIGHT, CLR_BLACK);
        GpiFillBox(hps, r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1, SYSCLR_BUTTONMIDDLE);
        GpiFillBox(hps, r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yBottom + 2, SYSCLR_BUTTONDARK);
        GpiFillBox(hps, r.xRight - 2, r.yBottom + 1, r.xRight - 1, r.yTop - 1, SYSCLR_BUTTONDARK);
    }
    CtlArrow(hps, r, fLeft, fEnabled ? SYSCLR_WINDOWTEXT : SYSCLR_DISABLEDTEXT);
}

void Paint(HPS hps, HWND hwnd, const SLIDER *psl)
{
    LAYOUT l = Layout(hwnd, psl);
    bool fEnabled = CtlEnabled(hwnd);
    GpiFillBox(hps, 0, 0, l.cx, l.cy, SYSCLR_WINDOW);
    if (l.fButtons) {
        PaintButton(hps, l.rclBack, true, psl->track == TRACK_BACK, fEnabled);
        PaintButton(hps, l.rclForward, false, psl->track == TRACK_FORWARD, fEnabled);
    }
    const RECTL &g = l.rclGroove;
    GpiFrameRect(hps, g, SYSCLR_BUTTONDARK, SYSCLR_BUTTONLIGHT);
    GpiFrameRect(hps, RECTL{g.xLeft + 1, g.yBottom + 1, g.xRight - 1, g.yTop - 1}, CLR_BLACK, SYSCLR_BUTTONMIDDLE);
    GpiFillBox(hps, g.xLeft + 2, g.yBottom + 2, g.xRight - 2, g.yTop - 2, SYSCLR_ENTRYFIELD);
    LONG cEvery = (MIN_TICK_GAP + l.cxSpacing - 1) / l.cxSpacing;
    for (LONG i = 0; i < psl->cIncrements; i += cEvery)
        GpiFillBox(hps, ArmX(l, i), 0, ArmX(l, i) + 1, 2, SYSCLR_BUTTONDARK);
    LONG x = ArmX(l, psl->iArm);
    RECTL ra = {x - ARM_HALF, l.yArmBottom, x + ARM_HALF + 1, l.yArmTop};
    GpiFrameRect(hps, ra, SYSCLR_BUTTONLIGHT, CLR_BLACK);
    GpiFillBox(hps, ra.xLeft + 1, ra.yBottom + 1, ra.xRight - 1, ra.yTop - 1, SYSCLR_BUTTONMIDDLE);
    GpiFillBox(hps, ra.xRight - 2, ra.yBottom + 1, ra.xRight - 1, ra.yTop - 1, SYSCLR_BUTTONDARK);
    GpiFillBox(hps, ra.xLeft + 1, ra.yBottom + 1, ra.xRight - 2, ra.yBottom + 2, SYSCLR_BUTTONDARK);
    if (psl->fFocus) CtlFocusRect(hps, l.rclFocus);
}

// The arm stands at the end that the button held moves it to.
bool ArmAtEnd(const SLIDER *psl)
{
    return psl->track == TRACK_BACK ? psl->iArm == 0 : psl->iArm == psl->cIncrements - 1;
}

// One increment in the direction of the button held.
void StepButton(HWND hwnd, SLIDER *psl)
{
    if (MoveArm(hwnd, psl, psl->iArm + (psl->track == TRACK_BACK ? -1 : 1))) NotifyArm(hwnd, SLN_CHANGE, psl->iArm);
}

// A held button repeats while the pointer stays on it, up to the end.
void OnRepeat(HWND hwnd, SLIDER *psl)
{
    if ((psl->track != TRACK_BACK && psl->track != TRACK_FORWARD) || ArmAtEnd(psl) || !CtlEnabled(hwnd)) {
        WinStopTimer(0, hwnd, TID_REPEAT);
        return;
    }
    WinStartTimer(0, hwnd, TID_REPEAT, REPEAT_RATE_MS);
    LAYOUT l = Layout(hwnd, psl);
    if (CtlInRect(psl->track == TRACK_BACK ? l.rclBack : l.rclForward, psl->ptlPointer)) StepButton(hwnd, psl);
    psl = CtlData<SLIDER>(hwnd);
    if (psl && ArmAtEnd(psl)) WinStopTimer(0, hwnd, TID_REPEAT);
}

// A press on an arrow button moves one increment (and goes on while held), on the arm starts a drag,
// and on the shaft moves the arm to the increment under the pointer, from
// where it can be dragged on. SLN_CHANGE tells the owner once the move is done.
void OnButtonDown(HWND hwnd, SLIDER *psl, POINTL ptl)
{
    LAYOUT l = Layout(hwnd, psl);
    WinSetCapture(HWND_DESKTOP, hwnd);
    psl->ptlPointer = ptl;
    if (l.fButtons && ptl.x < 2 * BUTTON_CX) {
        psl->track = ptl.x < BUTTON_CX ? TRACK_BACK : TRACK_FORWARD;
        CtlInvalidate(hwnd);
        StepButton(hwnd, psl);
        // The owner's answer to the notification may have destroyed the slider.
        psl = CtlData<SLIDER>(hwnd);
        if (psl && !ArmAtEnd(psl)) WinStartTimer(0, hwnd, TID_REPEAT, REPEAT_DELAY_MS);
        return;
    }
    psl->track = TRACK_ARM;
    psl->iStart = psl->iArm;
    LONG dx = ptl.x - ArmX(l, psl->iArm);
    if (dx >= -ARM_HALF - 1 && dx <= ARM_HALF + 1) {
        psl->dxGrab = dx;
        return;
    }
    psl->dxGrab = 0;
    MoveArm(hwnd, psl, IndexAt(l, psl, ptl.x));
}

void OnMouseMove(HWND hwnd, SLIDER *psl, POINTL ptl)
{
    psl->ptlPointer = ptl;
    if (psl->track != TRACK_ARM) return;
    if (MoveArm(hwnd, psl, IndexAt(Layout(hwnd, psl), psl, ptl.x - psl->dxGrab)))
        NotifyArm(hwnd, SLN_SLIDERTRACK, psl->iArm);
}

void OnButtonUp(HWND hwnd, SLIDER *psl)
{
    TRACK track = psl->track;
    if (track == TRACK_NONE) return;
    psl->track = TRACK_NONE;
    WinStopTimer(0, hwnd, TID_REPEAT);
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    CtlInvalidate(hwnd);
    if (track == TRACK_ARM && psl->iArm != psl->iStart) NotifyArm(hwnd, SLN_CHANGE, psl->iArm);
}

MRESULT OnChar(HWND hwnd, SLIDER *psl, MPARAM mp1, MPARAM mp2)
{
    USHORT fs = SHORT1FROMMP(mp1);
    if (!(fs & KC_VIRTUALKEY) || (fs & (KC_KEYUP | KC_ALT | KC_CTRL)) || !CtlEnabled(hwnd))
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    LONG i;
    switch (SHORT2FROMMP(mp2)) {
        case VK_LEFT:
            i = psl->iArm - 1;
            break;
        case VK_RIGHT:
            i = psl->iArm + 1;
            break;
        case VK_HOME:
            i = 0;
            break;
        case VK_END:
            i = psl->cIncrements - 1;
            break;
        default:
            return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    if (MoveArm(hwnd, psl, i)) NotifyArm(hwnd, SLN_CHANGE, psl->iArm);
    return MRFROMLONG(TRUE);
}

// Moves made by SLM_SETSLIDERINFO are the program's, not the user's: they
// are not notified.
MRESULT OnSetInfo(HWND hwnd, SLIDER *psl, MPARAM mp1, MPARAM mp2)
{
    if (SHORT1FROMMP(mp1) != SMA_SLIDERARMPOSITION) return MRFROMLONG(FALSE);
    LONG l = (LONG)LONGFROMMP(mp2);
    if (SHORT2FROMMP(mp1) == SMA_RANGEVALUE) {
        LAYOUT lay = Layout(hwnd, psl);
        l = IndexAt(lay, psl, lay.xHome + l);
    } else if (SHORT2FROMMP(mp1) != SMA_INCREMENTVALUE) {
        return MRFROMLONG(FALSE);
    }
    MoveArm(hwnd, psl, l);
    return MRFROMLONG(TRUE);
}

MRESULT OnQueryInfo(HWND hwnd, SLIDER *psl, MPARAM mp1)
{
    if (SHORT1FROMMP(mp1) != SMA_SLIDERARMPOSITION) return 0;
    if (SHORT2FROMMP(mp1) == SMA_INCREMENTVALUE) return MRFROMLONG(psl->iArm);
    if (SHORT2FROMMP(mp1) == SMA_RANGEVALUE) {
        LONG cx = Layout(hwnd, psl).cxSpacing;
        return MPFROM2SHORT(psl->iArm * cx, (psl->cIncrements - 1) * cx);
    }
    return 0;
}

}  // namespace

MRESULT SliderWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    MRESULT mr;
    SLIDER *psl = CtlRecord<SLIDER>(hwnd, msg, mp1, mp2, &mr);
    if (!psl) return mr;
    switch (msg) {
        case WM_CREATE:
            if (const SLDCDATA *psd = static_cast<const SLDCDATA *>(PVOIDFROMMP(mp1));
                psd && psd->cbSize >= sizeof(SLDCDATA)) {
                psl->cIncrements = std::max<LONG>(1, psd->usScale1Increments);
                psl->cxSpacingGiven = psd->usScale1Spacing;
            }
            return MRFROMLONG(FALSE);
        case WM_PAINT:
            CtlPaint(hwnd, [&](HPS hps) { Paint(hps, hwnd, psl); });
            return 0;
        case WM_BUTTON1DOWN:
            if (!CtlEnabled(hwnd)) return MRFROMLONG(TRUE);
            if (WinQueryFocus(HWND_DESKTOP) != hwnd) WinSetFocus(HWND_DESKTOP, hwnd);
            if ((psl = CtlData<SLIDER>(hwnd)) != nullptr) OnButtonDown(hwnd, psl, CtlMousePoint(mp1));
            return MRFROMLONG(TRUE);
        case WM_MOUSEMOVE:
            OnMouseMove(hwnd, psl, CtlMousePoint(mp1));
            return MRFROMLONG(TRUE);
        case WM_BUTTON1UP:
            OnButtonUp(hwnd, psl);
            return MRFROMLONG(TRUE);
        case WM_TIMER:
            if (SHORT1FROMMP(mp1) == TID_REPEAT) OnRepeat(hwnd, psl);
            return 0;
        case WM_CHAR:
            return OnChar(hwnd, psl, mp1, mp2);
        case WM_SETFOCUS:
            psl->fFocus = SHORT1FROMMP(mp2) != FALSE;
            CtlInvalidate(hwnd);
            Notify(hwnd, psl->fFocus ? SLN_SETFOCUS : SLN_KILLFOCUS, MPFROMLONG(hwnd));
            return 0;
        case WM_ENABLE:
            CtlInvalidate(hwnd);
            return 0;
        case SLM_SETSLIDERINFO:
            return OnSetInfo(hwnd, psl, mp1, mp2);
        case SLM_QUERYSLIDERINFO:
            return OnQueryInfo(hwnd, psl, mp1);
        case WM_QUERYDLGCODE:
            return MRFROMLONG(DLGC_SLIDER);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace plat

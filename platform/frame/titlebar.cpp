// SPDX-License-Identifier: GPL-3.0-or-later
// WC_TITLEBAR, the title of a frame in the active or inactive colours, and
// the frame's minimize and hide buttons (FID_MINMAX).
#include "platform/frame/frame.h"
#include "platform/frame/framedraw.h"

namespace plat {

namespace {

// Paints a frame's title and runs its minimize and hide buttons. The title keeps no state: each
// paint reads the text and the active window afresh, so a change shows only once the bar is
// invalidated. The buttons share a MINMAX, made at WM_CREATE and freed at WM_DESTROY, through
// which a press, the moves under capture and the release pass to the painting. A completed click
// ends as a WM_SYSCOMMAND posted to the owner.
bool FrameIsActive(HWND hwnd)
{
    HWND hwndTop = FrameTopLevel(hwnd);
    return hwndTop && WinQueryActiveWindow(HWND_DESKTOP) == hwndTop;
}

// A title too long for the bar starts at its left edge.
void PaintTitle(HWND hwnd)
{
    RECTL rcl;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rcl);
    RECTL r = LookWindowRect(hwnd);
    bool fActive = FrameIsActive(hwnd);
    GpiFillBox(hps, r.xLeft, r.yBottom, r.xRight, r.yTop, fActive ? SYSCLR_ACTIVETITLE : SYSCLR_INACTIVETITLE);
    std::string str = LookWindowText(hwnd);
    LONG cx = PaintTextWidth(str, false);
    // Centred only if at least 4 pels stay free on both sides: in a bar 200 wide, a text of 100
    // starts at 50, one of 196 at 4.
    LONG x = cx + 8 <= r.xRight ? (r.xRight - cx) / 2 : 4;
    LookText(hps, x, LookCentredBaseline(r.yBottom, r.yTop), str, false,
             fActive ? SYSCLR_ACTIVETITLETEXT : CLR_PALEGRAY);
    WinEndPaint(hps);
}

// Button numbers index the result of Commands, and -1 means none; with only FCF_HIDEBUTTON set,
// button 0 is hide.
struct MINMAX {
    ULONG flCreate = 0;
    LONG iPressed = -1;   // the button shown pressed
    LONG iTracking = -1;  // the button that button 1 went down on
};

// The buttons from the left: minimize, then hide.
std::vector<USHORT> Commands(const MINMAX *pmm)
{
    std::vector<USHORT> a;
    if (pmm->flCreate & FCF_MINBUTTON) a.push_back(SC_MINIMIZE);
    if (pmm->flCreate & FCF_HIDEBUTTON) a.push_back(SC_HIDE);
    return a;
}

RECTL ButtonRect(HWND hwnd, LONG i)
{
    RECTL r = LookWindowRect(hwnd);
    // Buttons are square, as wide as the window is high: at height 20, button 1 spans x from 20 up
    // to 40.
    LONG cx = r.yTop;
    return RECTL{i * cx, 0, (i + 1) * cx, r.yTop};
}

LONG ButtonAt(HWND hwnd, const MINMAX *pmm, MPARAM mp1)
{
    // Under capture the pointer may be left of or below the window; the SHORT casts keep such
    // coordinates negative, so they hit no button.
    LONG x = (SHORT)SHORT1FROMMP(mp1), y = (SHORT)SHORT2FROMMP(mp1);
    LONG n = (LONG)Commands(pmm).size();
    for (LONG i = 0; i < n; i++) {
        RECTL r = ButtonRect(hwnd, i);
        if (x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop) return i;
    }
    return -1;
}

// Minimize shows a small square, hide a short bar, both low in the face.
void PaintMinMax(HWND hwnd, const MINMAX *pmm)
{
    RECTL rcl;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rcl);
    std::vector<USHORT> a = Commands(pmm);
    for (LONG i = 0; i < (LONG)a.size(); i++) {
        RECTL r = ButtonRect(hwnd, i);
        bool fPressed = i == pmm->iPressed;
        PaintButtonFace(hps, r, fPressed);
        LONG d = fPressed ? 1 : 0;
        // y grows upward, so subtracting d moves a pressed mark down as xMid moves it right.
        LONG xMid = (r.xLeft + r.xRight) / 2 + d, y = r.yBottom + 5 - d;
        if (a[i] == SC_MINIMIZE)
            GpiFillBox(hps, xMid - 2, y, xMid + 2, y + 4, CLR_BLACK);
        else
            GpiFillBox(hps, xMid - 4, y, xMid + 4, y + 2, CLR_BLACK);
    }
    WinEndPaint(hps);
}

void SetPressed(HWND hwnd, MINMAX *pmm, LONG i)
{
    // Mouse moves come here repeatedly; only a real change costs a repaint.
    if (pmm->iPressed == i) return;
    pmm->iPressed = i;
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

}  // namespace

MRESULT TitleBarWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
        case WM_PAINT:
            PaintTitle(hwnd);
            return 0;
        case WM_SETTEXT:
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_BUTTON1DOWN:
        case WM_BUTTON1UP:
            return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT MinMaxWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    MINMAX *pmm = static_cast<MINMAX *>(WinQueryWindowPtr(hwnd, QWL_USER));
    if (msg == WM_CREATE) {
        pmm = new MINMAX();
        pmm->flCreate = mp1 ? *static_cast<const ULONG *>(mp1) : (FCF_MINBUTTON | FCF_HIDEBUTTON);
        WinSetWindowPtr(hwnd, QWL_USER, pmm);
        return MRFROMLONG(FALSE);
    }
    // Before WM_CREATE and after WM_DESTROY there is no state to work on.
    if (!pmm) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
        case WM_DESTROY:
            WinSetWindowPtr(hwnd, QWL_USER, nullptr);
            delete pmm;
            return 0;
        case WM_PAINT:
            PaintMinMax(hwnd, pmm);
            return 0;
        case WM_BUTTON1DOWN:
            pmm->iTracking = ButtonAt(hwnd, pmm, mp1);
            if (pmm->iTracking >= 0) WinSetCapture(HWND_DESKTOP, hwnd);
            SetPressed(hwnd, pmm, pmm->iTracking);
            return MRFROMLONG(TRUE);
        case WM_MOUSEMOVE:
            // Sliding off the button releases it and sliding back presses it again; the
            // neighbouring button never lights up.
            if (pmm->iTracking >= 0)
                SetPressed(hwnd, pmm, ButtonAt(hwnd, pmm, mp1) == pmm->iTracking ? pmm->iTracking : -1);
            return MRFROMLONG(TRUE);
        case WM_BUTTON1UP: {
            LONG i = pmm->iTracking;
            if (i < 0) return MRFROMLONG(TRUE);
            // Cleared before the capture goes, so that a message arriving meanwhile finds no press
            // in progress.
            pmm->iTracking = -1;
            if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
            SetPressed(hwnd, pmm, -1);
            // Releasing elsewhere cancels the click.
            if (ButtonAt(hwnd, pmm, mp1) == i)
                WinPostMsg(WinQueryWindow(hwnd, QW_OWNER), WM_SYSCOMMAND, MPFROMSHORT(Commands(pmm)[(size_t)i]),
                           MPFROM2SHORT(CMDSRC_MENU, TRUE));
            return MRFROMLONG(TRUE);
        }
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace plat

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/controls/ctlutil.h"

#include <algorithm>

#include "platform/gpi/helpers.h"

namespace plat {

// Supplies the controls with shared bevels, focus dots and arrows, plus mouse hit tests, repaint
// requests and the routing of notifications. Rectangles include their left and bottom edges but
// not their right and top ones, which is why the last column is xRight - 1 and the top row yTop -
// 1.
void CtlRaisedFace(HPS hps, const RECTL &r)
{
    GpiFrameRect(hps, r, SYSCLR_BUTTONLIGHT, SYSCLR_BUTTONDARK);
    GpiFillBox(hps, r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1, SYSCLR_BUTTONMIDDLE);
}

void CtlFocusRect(HPS hps, const RECTL &r)
{
    // Anything thinner has no separate opposite edges to outline.
    if (r.xRight - r.xLeft < 2 || r.yTop - r.yBottom < 2) return;
    GpiSetColor(hps, CLR_BLACK);
    // Every second pixel round the outline, the dots keeping their rhythm
    // round the corners: those whose x + y has the top-left corner's parity.
    const RECTL arcl[4] = {{r.xLeft, r.yTop - 1, r.xRight, r.yTop},
                           {r.xLeft, r.yBottom, r.xRight, r.yBottom + 1},
                           {r.xLeft, r.yBottom + 1, r.xLeft + 1, r.yTop - 1},
                           {r.xRight - 1, r.yBottom + 1, r.xRight, r.yTop - 1}};
    // For a rectangle from 0,0 to 10,6 the top-left pixel is 0,5, so pixels with an odd x + y are
    // drawn.
    GpiFillChecker(hps, arcl, 4, r.xLeft + r.yTop - 1);
}

void CtlArrow(HPS hps, const RECTL &r, bool fLeft, LONG lColor)
{
    LONG cx = r.xRight - r.xLeft, cy = r.yTop - r.yBottom;
    // Half height h: columns of height 2h-1, 2h-3, ... 1, h columns in all.
    LONG h = std::min((cy - 2) / 3, (cx - 2) / 2 + 1);
    if (h < 2) h = 2;
    LONG yMid = r.yBottom + cy / 2;
    LONG xStart = r.xLeft + (cx - h) / 2;
    // Starts at the tip, one pixel high, and adds two per column: h = 4 gives 1, 3, 5, 7.
    for (LONG i = 0; i < h; i++) {
        LONG x = fLeft ? xStart + i : xStart + h - 1 - i;
        GpiFillBox(hps, x, yMid - i, x + 1, yMid + i + 1, lColor);
    }
}

bool CtlEnabled(HWND hwnd) { return !(WinQueryWindowStyle(hwnd) & WS_DISABLED); }

void CtlInvalidate(HWND hwnd) { WinInvalidateRect(hwnd, nullptr, FALSE); }

// The SHORT casts restore the sign: 0xFFFF becomes -1.
POINTL CtlMousePoint(MPARAM mp1) { return POINTL{(SHORT)SHORT1FROMMP(mp1), (SHORT)SHORT2FROMMP(mp1)}; }

bool CtlInRect(const RECTL &r, const POINTL &p)
{
    return p.x >= r.xLeft && p.x < r.xRight && p.y >= r.yBottom && p.y < r.yTop;
}

static HWND NotifyTarget(HWND hwnd)
{
    HWND hwndOwner = WinQueryWindow(hwnd, QW_OWNER);
    return hwndOwner ? hwndOwner : WinQueryWindow(hwnd, QW_PARENT);
}

MRESULT CtlNotify(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // Waits for the receiver and returns its answer, whereas CtlPostNotify only queues the
    // message.
    return WinSendMsg(NotifyTarget(hwnd), msg, mp1, mp2);
}

BOOL CtlPostNotify(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return WinPostMsg(NotifyTarget(hwnd), msg, mp1, mp2);
}

}  // namespace plat

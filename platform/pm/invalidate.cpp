// SPDX-License-Identifier: GPL-3.0-or-later
// Invalidation and the rectangle calls.
#include "platform/pm/window.h"

using namespace plat;

// Marks parts of windows as needing paint or as painted, and offers the plain rectangle calls.
// Each window holds a single invalid rectangle in its own coordinates, changed under DesktopMutex.
// The rectangle calls touch only their arguments and need no lock.
BOOL WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    WND *pwnd = WndFromHandle(hwnd);
    if (!pwnd) return FALSE;
    WndInvalidate(pwnd, prcl, fIncludeChildren != FALSE);
    return TRUE;
}

BOOL WinValidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    WND *pwnd = WndFromHandle(hwnd);
    if (!pwnd) return FALSE;
    // The invalid area is one rectangle: validating part of it keeps it whole
    // unless the part covers it.
    auto validate = [prcl](WND *p, LONG dx, LONG dy) {
        if (!prcl) {
            p->rclInvalid = RECTL{0, 0, 0, 0};
            return;
        }
        RECTL r = RectOffset(*prcl, dx, dy);
        const RECTL &i = p->rclInvalid;
        // If rows 0 to 10 are invalid, validating rows 0 to 6 changes nothing, while 0 to 12
        // empties the area when the columns are covered too.
        if (r.xLeft <= i.xLeft && r.yBottom <= i.yBottom && r.xRight >= i.xRight && r.yTop >= i.yTop)
            p->rclInvalid = RECTL{0, 0, 0, 0};
    };
    validate(pwnd, 0, 0);
    if (fIncludeChildren) {
        // Offsets add up on the way down: a child at (20, 10) sees the rectangle moved by (-20,
        // -10), and its own child at (5, 5) by (-25, -15).
        std::vector<std::pair<WND *, POINTL>> stack;
        for (HWND h : pwnd->aChildren)
            if (WND *pc = WndFromHandle(h)) stack.push_back({pc, POINTL{-pc->x, -pc->y}});
        while (!stack.empty()) {
            auto [p, d] = stack.back();
            stack.pop_back();
            validate(p, d.x, d.y);
            for (HWND h : p->aChildren)
                if (WND *pc = WndFromHandle(h)) stack.push_back({pc, POINTL{d.x - pc->x, d.y - pc->y}});
        }
    }
    return TRUE;
}

BOOL WinIntersectRect(HAB, PRECTL prclDst, PRECTL prclSrc1, PRECTL prclSrc2)
{
    if (!prclDst || !prclSrc1 || !prclSrc2) return FALSE;
    *prclDst = RectIntersect(*prclSrc1, *prclSrc2);
    // The result is stored even when it is empty; FALSE then only reports that.
    return !RectEmpty(*prclDst);
}

BOOL WinUnionRect(HAB, PRECTL prclDst, PRECTL prclSrc1, PRECTL prclSrc2)
{
    if (!prclDst || !prclSrc1 || !prclSrc2) return FALSE;
    *prclDst = RectUnion(*prclSrc1, *prclSrc2);
    return !RectEmpty(*prclDst);
}

// A null pointer counts as an empty rectangle.
BOOL WinIsRectEmpty(HAB, PRECTL prcl) { return !prcl || RectEmpty(*prcl); }

BOOL WinPtInRect(HAB, PRECTL prcl, PPOINTL pptl)
{
    if (!prcl || !pptl) return FALSE;
    // Left and bottom edges are inside, right and top are not, as in HitTest, so adjoining
    // rectangles never share a point.
    return pptl->x >= prcl->xLeft && pptl->x < prcl->xRight && pptl->y >= prcl->yBottom && pptl->y < prcl->yTop;
}

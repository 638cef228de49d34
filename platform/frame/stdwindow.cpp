// SPDX-License-Identifier: GPL-3.0-or-later
// The frame's geometry, the layout of its controls and client, the standard
// window made in one call, and the registration of the frame classes.
#include "platform/frame/frame.h"
#include "platform/pm/services.h"
#include "platform/text/font.h"

namespace plat {

namespace {

void Place(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy)
{
    if (hwnd) WinSetWindowPos(hwnd, 0, x, y, cx < 0 ? 0 : cx, cy < 0 ? 0 : cy, SWP_MOVE | SWP_SIZE);
}

}  // namespace

LONG FrameBorder(ULONG flStyle)
{
    if (flStyle & FS_DLGBORDER) return 4;
    if (flStyle & FS_BORDER) return 1;
    return 0;
}

LONG FrameTitleHeight() { return FontHeight() + 6; }
LONG FrameMenuHeight() { return FontHeight() + 7; }

bool FrameHasTitleRow(ULONG flCreate)
{
    return flCreate & (FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_HIDEBUTTON);
}

// From the top: the title row (system menu, title, min/hide buttons), the
// menu bar, and the client in all that is left inside the border.
void FrameLayout(HWND hwnd)
{
    FRAME *pf = FrameFromHwnd(hwnd);
    if (!pf) return;
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    LONG b = FrameBorder(WinQueryWindowStyle(hwnd));
    LONG xLeft = b, xRight = r.xRight - b, yTop = r.yTop - b;
    if (FrameHasTitleRow(pf->flCreate)) {
        LONG th = FrameTitleHeight();
        LONG xTitle = xLeft, xTitleEnd = xRight;
        if (pf->flCreate & FCF_SYSMENU) {
            Place(WinWindowFromID(hwnd, FID_SYSMENU), xLeft, yTop - th, th, th);
            xTitle += th;
        }
        LONG cButtons = ((pf->flCreate & FCF_MINBUTTON) ? 1 : 0) + ((pf->flCreate & FCF_HIDEBUTTON) ? 1 : 0);
        if (cButtons) {
            xTitleEnd -= cButtons * th;
            Place(WinWindowFromID(hwnd, FID_MINMAX), xTitleEnd, yTop - th, cButtons * th, th);
        }
        Place(WinWindowFromID(hwnd, FID_TITLEBAR), xTitle, yTop - th, xTitleEnd - xTitle, th);
        yTop -= th;
    }
    if (HWND hwndMenu = WinWindowFromID(hwnd, FID_MENU)) {
        LONG mh = FrameMenuHeight();
        Place(hwndMenu, xLeft, yTop - mh, xRight - xLeft, mh);
        yTop -= mh;
    }
    Place(WinWindowFromID(hwnd, FID_CLIENT), xLeft, b, xRight - xLeft, yTop - b);
}

void RegisterFrameClasses(HAB hab)
{
    WinRegisterClass(hab, WC_FRAME, FrameWndProc, 0, 0);
    WinRegisterClass(hab, WC_TITLEBAR, TitleBarWndProc, 0, 0);
    WinRegisterClass(hab, WC_MINMAX, MinMaxWndProc, 0, 0);
    WinRegisterClass(hab, WC_MENU, MenuWndProc, 0, 0);
}

}  // namespace plat

using namespace plat;

// The menu and the icon come from the program's own resources whatever
// hmod says: the program has no other module.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass, PCSZ pszTitle,
                        ULONG flClientStyle, HMODULE, ULONG idResources, PHWND phwndClient)
{
    if (phwndClient) *phwndClient = 0;
    ULONG fl = pflCreateFlags ? *pflCreateFlags : 0;
    HWND hwnd = WinCreateWindow(hwndParent, WC_FRAME, pszTitle, flStyle & ~WS_VISIBLE, 0, 0, 0, 0, 0, HWND_TOP, 0, &fl,
                                nullptr);
    FRAME *pf = FrameFromHwnd(hwnd);
    if (!pf) return 0;
    const MENUTEMPLATE *pmt =
        (fl & FCF_MENU) ? static_cast<const MENUTEMPLATE *>(FindResource(RT_MENU, (USHORT)idResources)) : nullptr;
    if (pmt)
        WinCreateWindow(hwnd, WC_MENU, "", WS_VISIBLE | MS_ACTIONBAR, 0, 0, 0, 0, hwnd, HWND_TOP, FID_MENU,
                        const_cast<MENUTEMPLATE *>(pmt), nullptr);
    const ICONTEMPLATE *pIcon =
        (fl & FCF_ICON) ? static_cast<const ICONTEMPLATE *>(FindResource(RT_POINTER, (USHORT)idResources)) : nullptr;
    if (pIcon) WinSendMsg(WinWindowFromID(hwnd, FID_SYSMENU), MM_SETICON, MPFROMP(pIcon), MPVOID);
    if (pszClientClass && *pszClientClass) {
        HWND hwndClient = WinCreateWindow(hwnd, pszClientClass, nullptr, flClientStyle | WS_VISIBLE, 0, 0, 0, 0, hwnd,
                                          HWND_TOP, FID_CLIENT, nullptr, nullptr);
        if (!hwndClient) {
            WinDestroyWindow(hwnd);
            return 0;
        }
        if (phwndClient) *phwndClient = hwndClient;
    }
    pf = FrameFromHwnd(hwnd);
    if (!pf) return 0;
    FrameLayout(hwnd);
    // The frame in the window list stands for the program on the host.
    if (hwndParent == HWND_DESKTOP && (fl & FCF_TASKLIST)) {
        pf->fMain = true;
        DisplaySetTitle(pszTitle ? pszTitle : "");
        if (pIcon) DisplaySetIcon(pIcon);
    }
    if (flStyle & WS_VISIBLE) WinShowWindow(hwnd, TRUE);
    return hwnd;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard navigation among the children of a frame or a dialog: Tab and
// Shift+Tab through the tab stops, mnemonics, the default push button.
// Arrow keys inside a radio group are the radio buttons' own business.
#include "platform/controls/classes.h"
#include "platform/frame/frame.h"

namespace plat {

namespace {

bool Usable(HWND hwnd)
{
    ULONG fl = WinQueryWindowStyle(hwnd);
    return (fl & WS_VISIBLE) && !(fl & WS_DISABLED);
}

ULONG DlgCode(HWND hwnd) { return LONGFROMMR(WinSendMsg(hwnd, WM_QUERYDLGCODE, MPVOID, MPVOID)); }

// The child of hwndFrame that holds hwnd.
HWND ChildHolding(HWND hwndFrame, HWND hwnd)
{
    for (HWND h = hwnd; h && h != HWND_DESKTOP; h = WinQueryWindow(h, QW_PARENT))
        if (WinQueryWindow(h, QW_PARENT) == hwndFrame) return h;
    return 0;
}

}  // namespace

std::vector<HWND> NavOrder(HWND hwndFrame)
{
    std::vector<HWND> a;
    for (HWND h = WinQueryWindow(hwndFrame, QW_BOTTOM); h; h = WinQueryWindow(h, QW_PREV))
        a.push_back(h);
    return a;
}

HWND NavFirstTabStop(HWND hwndFrame)
{
    for (HWND h : NavOrder(hwndFrame))
        if (Usable(h) && (WinQueryWindowStyle(h) & WS_TABSTOP)) return h;
    return 0;
}

bool NavTab(HWND hwndFrame, bool fBackward)
{
    std::vector<HWND> a;
    for (HWND h : NavOrder(hwndFrame))
        if (Usable(h) && (WinQueryWindowStyle(h) & WS_TABSTOP)) a.push_back(h);
    if (a.empty()) return false;
    HWND hwndCur = ChildHolding(hwndFrame, WinQueryFocus(HWND_DESKTOP));
    size_t n = a.size(), i = 0;
    while (i < n && a[i] != hwndCur)
        i++;
    HWND hwndNext;
    if (i == n)
        hwndNext = fBackward ? a[n - 1] : a[0];
    else
        hwndNext = a[fBackward ? (i + n - 1) % n : (i + 1) % n];
    WinSetFocus(HWND_DESKTOP, hwndNext);
    return true;
}

// A button whose mnemonic is typed is pressed; any other control that
// claims the letter takes the focus.
bool NavMnemonic(HWND hwndFrame, CHAR ch)
{
    for (HWND h : NavOrder(hwndFrame)) {
        if (!Usable(h) || !WinSendMsg(h, WM_MATCHMNEMONIC, MPFROMSHORT((BYTE)ch), MPVOID)) continue;
        WinSetFocus(HWND_DESKTOP, h);
        if (DlgCode(h) & (DLGC_PUSHBUTTON | DLGC_RADIOBUTTON)) WinSendMsg(h, BM_CLICK, MPVOID, MPVOID);
        return true;
    }
    return false;
}

HWND NavDefaultButton(HWND hwndFrame)
{
    for (HWND h : NavOrder(hwndFrame))
        if (Usable(h) && (DlgCode(h) & DLGC_DEFAULT)) return h;
    return 0;
}

bool NavIsPushButton(HWND hwnd) { return hwnd && (DlgCode(hwnd) & DLGC_PUSHBUTTON); }

}  // namespace plat

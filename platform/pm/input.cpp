// SPDX-License-Identifier: GPL-3.0-or-later
// Input routing: the focus, the mouse capture, the active window, and the
// translation of the display's raw events into messages.
#include <algorithm>

#include "platform/bus/bus.h"
#include "platform/pm/focus.h"
#include "platform/pm/queue.h"
#include "platform/pm/services.h"
#include "platform/pm/window.h"

namespace plat {

namespace {

// These are handles and not pointers, so each use looks the window up again; a handle whose window
// has gone counts as none.
HWND g_hwndFocus = 0;
HWND g_hwndCapture = 0;
HWND g_hwndActive = 0;

// Climbs from hwnd through its parents, so a window is in its own subtree. A handle that finds no
// window ends the climb with false.
bool InSubtree(HWND hwndRoot, HWND hwnd)
{
    for (WND *p = WndFromHandle(hwnd); p; p = WndFromHandle(p->hwndParent))
        if (p->hwnd == hwndRoot) return true;
    return false;
}

// The deepest showing, non-transparent window under a desktop point.
WND *HitTest(WND *pwnd, LONG x, LONG y)
{
    // Children are kept lowest first (WinSetActiveWindow puts the active one at the back), so the
    // walk from the end meets the topmost window first.
    for (auto it = pwnd->aChildren.rbegin(); it != pwnd->aChildren.rend(); ++it) {
        WND *pc = WndFromHandle(*it);
        if (!pc || !(pc->flStyle & WS_VISIBLE)) continue;
        RECTL rcl = WndDesktopRect(pc, true);
        // Left and bottom edges belong to the window, right and top do not: one from x 10 to 20
        // takes 10 to 19, so neighbours that share an edge never both claim a point.
        if (x < rcl.xLeft || x >= rcl.xRight || y < rcl.yBottom || y >= rcl.yTop) continue;
        WND *pHit = HitTest(pc, x, y);
        if (pHit) return pHit;
        // A transparent window lets only its own area through: its children have been tried by
        // now, and the search goes on with the siblings below it.
        if (!pc->fTransparent) return pc;
    }
    // The window the search began with is never the answer itself, so a click on the bare desktop
    // finds nothing and InputTranslate drops it.
    return nullptr;
}

bool IsFrame(const WND *pwnd) { return pwnd && pwnd->strClass == WC_FRAME; }

MPARAM PointParam(WND *pwnd, LONG x, LONG y)
{
    // With the origin at (100, 50), desktop point (130, 75) becomes (30, 25). A captured window
    // can get negative values, when the pointer is left of it or below it.
    POINTL o = WndDesktopOrigin(pwnd);
    return MPFROM2SHORT((SHORT)(x - o.x), (SHORT)(y - o.y));
}

}  // namespace

bool MainFrameExists()
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    for (HWND h : WndDesktop()->aChildren)
        if (IsFrame(WndFromHandle(h))) return true;
    return false;
}

void FocusForgetSubtree(HWND hwnd)
{
    // The fields are cleared without telling any window. InSubtree climbs by handle, so this has
    // to run while the windows and their parent links can still be looked up.
    if (g_hwndFocus && InSubtree(hwnd, g_hwndFocus)) g_hwndFocus = 0;
    if (g_hwndCapture && InSubtree(hwnd, g_hwndCapture)) g_hwndCapture = 0;
    if (g_hwndActive && InSubtree(hwnd, g_hwndActive)) g_hwndActive = 0;
}

void FocusForgetHidden(HWND hwnd)
{
    // The active window is left as it is, so once the focus is cleared here, keys go to it by the
    // fallback in InputTranslate.
    if (g_hwndFocus && InSubtree(hwnd, g_hwndFocus)) g_hwndFocus = 0;
    if (g_hwndCapture && InSubtree(hwnd, g_hwndCapture)) g_hwndCapture = 0;
}

bool InputTranslate(const RAWINPUT &ri, PQMSG pqmsg)
{
    *pqmsg = QMSG();
    pqmsg->ptl = POINTL{ri.x, ri.y};
    HWND hwndActivate = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        switch (ri.kind) {
            case RAW_MOUSEMOVE:
            case RAW_BUTTONDOWN:
            case RAW_BUTTONUP: {
                // The capturing window gets the mouse wherever the pointer is; the hit test
                // decides only when there is no such window.
                WND *pwnd = WndFromHandle(g_hwndCapture);
                if (!pwnd) pwnd = HitTest(WndDesktop(), ri.x, ri.y);
                // An event for a disabled window is dropped here and not offered to a window
                // beneath.
                if (!pwnd || !WndIsEnabledTree(pwnd)) return false;
                if (ri.kind == RAW_BUTTONDOWN) {
                    WND *pTop = WndTopLevel(pwnd);
                    if (IsFrame(pTop) && pTop->hwnd != g_hwndActive) hwndActivate = pTop->hwnd;
                }
                pqmsg->hwnd = pwnd->hwnd;
                pqmsg->msg = ri.kind == RAW_MOUSEMOVE    ? WM_MOUSEMOVE
                             : ri.kind == RAW_BUTTONDOWN ? WM_BUTTON1DOWN
                                                         : WM_BUTTON1UP;
                pqmsg->mp1 = PointParam(pwnd, ri.x, ri.y);
                pqmsg->mp2 = MPFROM2SHORT(0, ri.fsShift);
                break;
            }
            case RAW_KEY:
            case RAW_CHAR: {
                // Keys go to the focus window, else to the active window; with neither, the key is
                // dropped.
                HWND hwnd = WndFromHandle(g_hwndFocus) ? g_hwndFocus : g_hwndActive;
                if (!WndFromHandle(hwnd)) return false;
                USHORT fs = ri.fsShift;
                // A letter with Alt comes as RAW_KEY with vk 0 and so gets KC_CHAR beside its
                // KC_ALT. Space carries both KC_VIRTUALKEY and KC_CHAR, so a procedure may test
                // for either. VK_ALT is delivered as a key going up.
                if (ri.kind == RAW_CHAR)
                    fs |= KC_CHAR;
                else if (ri.vk == VK_ALT)
                    fs |= KC_VIRTUALKEY | KC_KEYUP;
                else if (ri.vk)
                    fs |= KC_VIRTUALKEY | (ri.vk == VK_SPACE ? KC_CHAR : 0);
                else
                    fs |= KC_CHAR;
                USHORT ch = ri.vk == VK_SPACE ? ' ' : ri.ch;
                pqmsg->hwnd = hwnd;
                pqmsg->msg = WM_CHAR;
                pqmsg->mp1 = MPFROM2SHORT(fs, 1);
                pqmsg->mp2 = MPFROM2SHORT(ch, ri.vk);
                break;
            }
            case RAW_CLOSE:
            case RAW_CLOSEMAIN: {
                // RAW_CLOSEMAIN starts from 0 and so goes straight to the search below; RAW_CLOSE
                // gets there only when no window is active.
                HWND hwnd = ri.kind == RAW_CLOSE ? g_hwndActive : 0;
                WND *pwnd = WndFromHandle(hwnd);
                if (!pwnd) {
                    // The main window is the oldest frame.
                    for (HWND h : WndDesktop()->aChildren)
                        if (IsFrame(WndFromHandle(h))) {
                            hwnd = h;
                            break;
                        }
                }
                if (!WndFromHandle(hwnd)) return false;
                pqmsg->hwnd = hwnd;
                pqmsg->msg = WM_SYSCOMMAND;
                pqmsg->mp1 = MPFROMSHORT(SC_CLOSE);
                pqmsg->mp2 = MPFROM2SHORT(CMDSRC_OTHER, FALSE);
                break;
            }
            case RAW_MINIMIZE:
                return false;
        }
    }
    // Waits until DesktopMutex is released, because it runs window procedures. It comes before the
    // return, so the frame has handled WM_ACTIVATE by the time the button press is dispatched.
    if (hwndActivate) WinSetActiveWindow(HWND_DESKTOP, hwndActivate);
    return true;
}

bool InputEndsBurst(const RAWINPUT &ri)
{
    const bool fEsc = ri.kind == RAW_KEY && ri.vk == VK_ESC;
    const bool fClose = ri.kind == RAW_CLOSE || ri.kind == RAW_CLOSEMAIN;
    // The order of the tests matters: IoBusEndBurst is asked only for Esc or a close, and only an
    // Esc that ended a burst is used up (true). A close ends the burst too but is still queued.
    return (fEsc || fClose) && IoBusEndBurst() && fEsc;
}

}  // namespace plat

using namespace plat;

BOOL WinSetFocus(HWND, HWND hwndFocus)
{
    HWND hwndOld;
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        if (hwndFocus && !WndFromHandle(hwndFocus)) return FALSE;
        hwndOld = g_hwndFocus;
        if (hwndOld == hwndFocus) return TRUE;
        // Changed before either window is told, so a procedure that asks for the focus during
        // WM_SETFOCUS gets the new one. The messages go out after the lock is released, first to
        // the loser, then to the gainer.
        g_hwndFocus = hwndFocus;
    }
    if (hwndOld) WndCall(hwndOld, WM_SETFOCUS, MPFROMLONG(hwndFocus), MPFROMLONG(FALSE));
    if (hwndFocus) WndCall(hwndFocus, WM_SETFOCUS, MPFROMLONG(hwndOld), MPFROMLONG(TRUE));
    return TRUE;
}

HWND WinQueryFocus(HWND)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    return WndFromHandle(g_hwndFocus) ? g_hwndFocus : 0;
}

BOOL WinSetCapture(HWND, HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    if (hwnd && !WndFromHandle(hwnd)) return FALSE;
    // A handle of 0 releases the capture. Neither the old nor the new window is sent a message.
    g_hwndCapture = hwnd;
    return TRUE;
}

HWND WinQueryCapture(HWND)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    return WndFromHandle(g_hwndCapture) ? g_hwndCapture : 0;
}

HWND WinQueryActiveWindow(HWND)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    return WndFromHandle(g_hwndActive) ? g_hwndActive : 0;
}

BOOL WinSetActiveWindow(HWND, HWND hwnd)
{
    HWND hwndOld, hwndNew;
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        // hwnd may be a child: its top-level window is the one that becomes active.
        WND *pTop = WndTopLevel(WndFromHandle(hwnd));
        if (!pTop) return FALSE;
        hwndNew = pTop->hwnd;
        hwndOld = g_hwndActive;
        if (hwndOld == hwndNew) return TRUE;
        g_hwndActive = hwndNew;
        // The active window comes to the top of the desktop's windows.
        auto &v = WndDesktop()->aChildren;
        if (!v.empty() && v.back() != hwndNew) {
            // With children A, B, C, activating A leaves B, C, A: the last one is drawn last and
            // hit first.
            v.erase(std::remove(v.begin(), v.end(), hwndNew), v.end());
            v.push_back(hwndNew);
            WndTreeChanged();
            WndInvalidate(pTop, nullptr, true);
        }
    }
    // The old window may have been destroyed or there may have been none, hence the test. Both
    // calls are made without the lock, as the procedures may run for long.
    if (WinIsWindow(0, hwndOld)) WndCall(hwndOld, WM_ACTIVATE, MPFROMLONG(FALSE), MPFROMLONG(hwndNew));
    WndCall(hwndNew, WM_ACTIVATE, MPFROMLONG(TRUE), MPFROMLONG(hwndOld));
    return TRUE;
}

HWND WinWindowFromPoint(HWND hwndParent, PPOINTL pptl, BOOL)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    WND *pParent = WndFromHandle(hwndParent);
    if (!pParent || !pptl) return 0;
    // The point comes relative to hwndParent, while HitTest wants desktop pixels. A point over
    // none of the children gives 0, not the parent.
    POINTL o = WndDesktopOrigin(pParent);
    WND *pHit = HitTest(pParent, pptl->x + o.x, pptl->y + o.y);
    return pHit ? pHit->hwnd : 0;
}

BOOL WinAlarm(HWND, ULONG)
{
    DisplayAlarm();
    return TRUE;
}

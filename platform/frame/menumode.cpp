// SPDX-License-Identifier: GPL-3.0-or-later
// Menu mode: the action bar's selection, its open submenu, the mouse (with
// the capture held by the bar) and the keyboard (with the focus on the bar).
// A choice leaves menu mode first and then posts the command to the menu's
// owner, so the command runs with the menu closed and the focus restored.
#include <algorithm>

#include "platform/frame/frame.h"
#include "platform/frame/framedraw.h"
#include "platform/frame/menu.h"

namespace plat {

namespace {

// Folds A to Z only; any other character passes unchanged.
CHAR Lower(CHAR ch) { return (ch >= 'A' && ch <= 'Z') ? (CHAR)(ch - 'A' + 'a') : ch; }

// Null when no submenu is open, and also when its window has no record, so callers need just one
// test.
MENU *Popup(const MENU *pm) { return pm->hwndPopup ? MenuData(pm->hwndPopup) : nullptr; }

// Both the item that loses the highlight and the one that gains it are repainted; the old one must
// be invalidated before iSel changes. An index of -1 clears the highlight.
void Select(HWND hwnd, MENU *pm, LONG i)
{
    if (pm->iSel == i) return;
    MenuInvalidateItem(hwnd, pm, pm->iSel);
    pm->iSel = i;
    MenuInvalidateItem(hwnd, pm, i);
}

void ClosePopup(MENU *pm)
{
    HWND hwndPopup = pm->hwndPopup;
    // The handle is cleared before the window is destroyed, so whatever runs during the
    // destruction finds no submenu open.
    pm->hwndPopup = 0;
    if (hwndPopup) WinDestroyWindow(hwndPopup);
}

// The submenu hangs below its bar item, kept on the desktop.
void OpenPopup(HWND hwnd, MENU *pm, bool fSelectFirst)
{
    // The old submenu goes first in every case, so an item that is disabled or has no submenu
    // leaves none open.
    ClosePopup(pm);
    if (pm->iSel < 0) return;
    const MENUITEM &mi = pm->aItems[(size_t)pm->iSel];
    if (!mi.pSubmenu || !ItemIsEnabled(mi)) return;
    LONG cx, cy;
    PopupMeasure(mi.pSubmenu, &cx, &cy);
    // y = 0 is the bar's bottom edge, where the submenu's top belongs. If that maps to 300 on the
    // desktop, a submenu 76 high gets y = 224.
    POINTL ptl = {mi.rcl.xLeft, 0};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &ptl, 1);
    RECTL rclDesk = LookWindowRect(HWND_DESKTOP);
    // On a desktop 640 wide, a submenu 100 wide under an item at 600 moves left to 540. The limit
    // of 0 is applied last, so one wider than the desktop starts at its left edge.
    LONG x = std::max<LONG>(0, std::min(ptl.x, rclDesk.xRight - cx));
    LONG y = std::max<LONG>(0, ptl.y - cy);
    // The bar is the owner and the desktop the parent, so the submenu is not clipped to the frame.
    // The template reaches OnCreate as mp1 and is only read there.
    pm->hwndPopup = WinCreateWindow(HWND_DESKTOP, WC_MENU, "", WS_VISIBLE, x, y, cx, cy, hwnd, HWND_TOP, 0,
                                    const_cast<MENUTEMPLATE *>(mi.pSubmenu), nullptr);
    MENU *pp = Popup(pm);
    // Set only when a submenu really opened. It outlasts a move to an item without one, so the
    // next item along the bar opens its submenu again.
    if (pp) pm->fDropped = true;
    if (!pp || !fSelectFirst) return;
    for (LONG i = 0; i < (LONG)pp->aItems.size(); i++)
        if (!ItemIsSeparator(pp->aItems[(size_t)i])) {
            Select(pm->hwndPopup, pp, i);
            break;
        }
}

void Enter(HWND hwnd, MENU *pm)
{
    // A second entry would record the bar itself as the window to give the focus back to.
    if (pm->fMenuMode) return;
    pm->fMenuMode = true;
    // Must be read before the next line moves the focus to the bar.
    pm->hwndFocusPrev = WinQueryFocus(HWND_DESKTOP);
    WinSetFocus(HWND_DESKTOP, hwnd);
    WinSetCapture(HWND_DESKTOP, hwnd);
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

void Choose(HWND hwnd, MENU *pm, const MENUITEM &mi, bool fMouse)
{
    if (!ItemIsEnabled(mi)) return;
    // What is needed of the item is read before BarExit, which destroys the submenu and its items.
    // For the same reason callers pass a copy of a submenu's item.
    USHORT id = mi.id;
    ULONG msg = (mi.afStyle & MIS_SYSCOMMAND) ? WM_SYSCOMMAND : WM_COMMAND;
    BarExit(hwnd, pm);
    HWND hwndOwner = WinQueryWindow(hwnd, QW_OWNER);
    if (!hwndOwner) hwndOwner = WinQueryWindow(hwnd, QW_PARENT);
    WinPostMsg(hwndOwner, msg, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, fMouse ? TRUE : FALSE));
}

// An item with a submenu opens it; any other item is chosen.
void Activate(HWND hwnd, MENU *pm, LONG i, bool fMouse)
{
    const MENUITEM mi = pm->aItems[(size_t)i];
    if (mi.pSubmenu) {
        Enter(hwnd, pm);
        Select(hwnd, pm, i);
        OpenPopup(hwnd, pm, !fMouse);
    } else {
        // Outside menu mode, as after Alt+letter, BarExit does nothing and the command is simply
        // posted.
        Choose(hwnd, pm, mi, fMouse);
    }
}

// The next item of the bar that the keyboard cursor stops on, round the end.
LONG NextBarItem(const MENU *pm, LONG i, LONG step)
{
    LONG n = (LONG)pm->aItems.size();
    LONG iStart = i >= 0 ? i : (step > 0 ? -1 : n);
    for (LONG k = 1; k <= n; k++) {
        // The double remainder keeps the index in range both ways: with 4 items, 3 + 1 gives 0 and
        // 0 - 1 gives 3. Without a selection the search starts just outside the list, so step 1
        // tries item 0 first and step -1 the last. The item it started from is tried last, so a
        // sole item finds itself; an empty bar gives -1.
        LONG j = ((iStart + k * step) % n + n) % n;
        const MENUITEM &mi = pm->aItems[(size_t)j];
        if (!ItemIsSeparator(mi) && !ItemIsButton(mi)) return j;
    }
    return -1;
}

// Goes round like NextBarItem, but stops on all items except separators, disabled ones included.
LONG NextPopupItem(const MENU *pp, LONG i, LONG step)
{
    LONG n = (LONG)pp->aItems.size();
    LONG iStart = i >= 0 ? i : (step > 0 ? -1 : n);
    for (LONG k = 1; k <= n; k++) {
        LONG j = ((iStart + k * step) % n + n) % n;
        if (!ItemIsSeparator(pp->aItems[(size_t)j])) return j;
    }
    return -1;
}

// The first item with the letter wins, even a disabled one; callers decide what to do with it.
LONG FindMnemonic(const MENU *pm, CHAR ch)
{
    ch = Lower(ch);
    for (LONG i = 0; i < (LONG)pm->aItems.size(); i++) {
        CHAR chItem = ItemMnemonic(pm->aItems[(size_t)i]);
        if (chItem && chItem == ch) return i;
    }
    return -1;
}

enum WHERE { W_OUTSIDE, W_BAR, W_POPUP };

WHERE HitTest(HWND hwnd, const MENU *pm, MPARAM mp1, LONG *pi)
{
    // The casts keep the sign: under capture the pointer may be left of or below the bar, and
    // 0xFFFB must read as -5.
    POINTL ptl = {(SHORT)SHORT1FROMMP(mp1), (SHORT)SHORT2FROMMP(mp1)};
    // The submenu is tested first because it lies on top. The index then refers to its items and
    // not the bar's, and is -1 on its border.
    if (const MENU *pp = Popup(pm)) {
        POINTL p = ptl;
        WinMapWindowPoints(hwnd, pm->hwndPopup, &p, 1);
        RECTL r = LookWindowRect(pm->hwndPopup);
        if (p.x >= r.xLeft && p.x < r.xRight && p.y >= r.yBottom && p.y < r.yTop) {
            *pi = MenuItemAt(pp, p);
            return W_POPUP;
        }
    }
    RECTL r = LookWindowRect(hwnd);
    if (ptl.x >= r.xLeft && ptl.x < r.xRight && ptl.y >= r.yBottom && ptl.y < r.yTop) {
        *pi = MenuItemAt(pm, ptl);
        return W_BAR;
    }
    *pi = -1;
    return W_OUTSIDE;
}

void PopupHilite(MENU *pm, LONG i)
{
    MENU *pp = Popup(pm);
    if (!pp) return;
    // Over a separator or the border no item is highlighted.
    if (i >= 0 && ItemIsSeparator(pp->aItems[(size_t)i])) i = -1;
    Select(pm->hwndPopup, pp, i);
}

void MouseDown(HWND hwnd, MENU *pm, MPARAM mp1)
{
    LONG i;
    WHERE w = HitTest(hwnd, pm, mp1, &i);
    if (!pm->fMenuMode) {
        if (w != W_BAR || i < 0 || !ItemIsEnabled(pm->aItems[(size_t)i])) return;
        Enter(hwnd, pm);
        Select(hwnd, pm, i);
        OpenPopup(hwnd, pm, false);
        pm->fButtonDown = true;
        return;
    }
    if (w == W_POPUP) {
        pm->fButtonDown = true;
        PopupHilite(pm, i);
        return;
    }
    // A press on the open item closes its submenu, as one outside does; the
    // release that follows belongs to the menu too, not to what lies below.
    if (w == W_OUTSIDE || i < 0 || (i == pm->iSel && pm->hwndPopup) || !ItemIsEnabled(pm->aItems[(size_t)i])) {
        BarExit(hwnd, pm);
        pm->fSwallowUp = true;
        // BarExit has just given up the capture. It is taken again so that the release comes here,
        // where BarMouse swallows it and lets the capture go.
        WinSetCapture(HWND_DESKTOP, hwnd);
        return;
    }
    Select(hwnd, pm, i);
    OpenPopup(hwnd, pm, false);
    pm->fButtonDown = true;
}

void MouseMove(HWND hwnd, MENU *pm, MPARAM mp1)
{
    if (!pm->fMenuMode) return;
    LONG i;
    // Outside both windows the highlight stays as it was. After F10 alone, with nothing dropped
    // and no button down, moving along the bar does not change the selection.
    WHERE w = HitTest(hwnd, pm, mp1, &i);
    if (w == W_POPUP) {
        PopupHilite(pm, i);
    } else if (w == W_BAR && i >= 0 && i != pm->iSel && (pm->fDropped || pm->fButtonDown) &&
               ItemIsEnabled(pm->aItems[(size_t)i])) {
        Select(hwnd, pm, i);
        OpenPopup(hwnd, pm, false);
    }
}

void MouseUp(HWND hwnd, MENU *pm, MPARAM mp1)
{
    if (!pm->fMenuMode) return;
    pm->fButtonDown = false;
    LONG i;
    WHERE w = HitTest(hwnd, pm, mp1, &i);
    // A release on a disabled item changes nothing, as Choose returns at once. One on a bar item
    // with a submenu leaves it open, so both click and click, and press, drag and release, work.
    if (w == W_POPUP && i >= 0) {
        if (MENU *pp = Popup(pm)) Choose(hwnd, pm, MENUITEM(pp->aItems[(size_t)i]), true);
    } else if (w == W_BAR && i >= 0 && i == pm->iSel && !pm->aItems[(size_t)i].pSubmenu) {
        Choose(hwnd, pm, MENUITEM(pm->aItems[(size_t)i]), true);
    }
}

}  // namespace

MRESULT BarMouse(HWND hwnd, MENU *pm, ULONG msg, MPARAM mp1)
{
    if (pm->fSwallowUp) {
        if (msg == WM_MOUSEMOVE) return MRFROMLONG(TRUE);
        // Any button message ends the swallowing. A release is used up here; a new press goes on
        // and is handled as usual.
        pm->fSwallowUp = false;
        if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
        if (msg == WM_BUTTON1UP) return MRFROMLONG(TRUE);
    }
    if (msg == WM_BUTTON1DOWN)
        MouseDown(hwnd, pm, mp1);
    else if (msg == WM_BUTTON1UP)
        MouseUp(hwnd, pm, mp1);
    else
        MouseMove(hwnd, pm, mp1);
    return MRFROMLONG(TRUE);
}

// Every key is the menu's while menu mode lasts.
MRESULT BarChar(HWND hwnd, MENU *pm, MPARAM mp1, MPARAM mp2)
{
    USHORT fs = SHORT1FROMMP(mp1);
    CHAR ch = (CHAR)SHORT1FROMMP(mp2);
    USHORT vk = (fs & KC_VIRTUALKEY) ? SHORT2FROMMP(mp2) : 0;
    MENU *pp = Popup(pm);
    if (fs & KC_KEYUP) {
        if (vk == VK_ALT) BarExit(hwnd, pm);
        return MRFROMLONG(TRUE);
    }
    switch (vk) {
        case VK_F10:
            BarExit(hwnd, pm);
            return MRFROMLONG(TRUE);
        case VK_ESC:
            if (pp) {
                ClosePopup(pm);
                // The first Esc only closes the submenu, and the arrows then move along the bar
                // without opening others. A second Esc leaves menu mode.
                pm->fDropped = false;
            } else
                BarExit(hwnd, pm);
            return MRFROMLONG(TRUE);
        case VK_LEFT:
        case VK_RIGHT: {
            LONG i = NextBarItem(pm, pm->iSel, vk == VK_RIGHT ? 1 : -1);
            // On a bar with one item the search returns the selected item, and its submenu stays
            // as it is.
            if (i >= 0 && i != pm->iSel) {
                ClosePopup(pm);
                Select(hwnd, pm, i);
                if (pm->fDropped) OpenPopup(hwnd, pm, true);
            }
            return MRFROMLONG(TRUE);
        }
        case VK_DOWN:
        case VK_UP:
            if (pp)
                Select(pm->hwndPopup, pp, NextPopupItem(pp, pp->iSel, vk == VK_DOWN ? 1 : -1));
            else
                OpenPopup(hwnd, pm, true);
            return MRFROMLONG(TRUE);
        case VK_HOME:
        case VK_END: {
            // Home looks forward from before the first item and End backward from past the last,
            // so both skip separators at the ends.
            const LONG step = vk == VK_HOME ? 1 : -1;
            if (pp) {
                Select(pm->hwndPopup, pp, NextPopupItem(pp, -1, step));
                return MRFROMLONG(TRUE);
            }
            LONG i = NextBarItem(pm, -1, step);
            if (i >= 0 && i != pm->iSel) Select(hwnd, pm, i);
            return MRFROMLONG(TRUE);
        }
        case VK_ENTER:
        case VK_NEWLINE:
            if (pp) {
                // With nothing highlighted in the submenu, Enter does nothing and the menu stays
                // open.
                if (pp->iSel >= 0) Choose(hwnd, pm, MENUITEM(pp->aItems[(size_t)pp->iSel]), false);
            } else if (pm->iSel >= 0) {
                Activate(hwnd, pm, pm->iSel, false);
            }
            return MRFROMLONG(TRUE);
    }
    if (vk || !(fs & KC_CHAR) || !ch) return MRFROMLONG(TRUE);
    if (pp) {
        // A disabled item's letter only moves the highlight to it.
        LONG i = FindMnemonic(pp, ch);
        if (i >= 0) {
            Select(pm->hwndPopup, pp, i);
            Choose(hwnd, pm, MENUITEM(pp->aItems[(size_t)i]), false);
        }
        return MRFROMLONG(TRUE);
    }
    LONG i = FindMnemonic(pm, ch);
    if (i >= 0) {
        if (ItemIsEnabled(pm->aItems[(size_t)i]))
            Activate(hwnd, pm, i, false);
        else
            Select(hwnd, pm, i);
    }
    return MRFROMLONG(TRUE);
}

// Works as a switch. False means that the bar has no item for the keyboard cursor, and nothing has
// changed.
bool BarEnter(HWND hwnd, MENU *pm)
{
    if (pm->fMenuMode) {
        BarExit(hwnd, pm);
        return true;
    }
    LONG i = NextBarItem(pm, -1, 1);
    if (i < 0) return false;
    Enter(hwnd, pm);
    Select(hwnd, pm, i);
    return true;
}

// A letter that no item has, or that finds a disabled one first, returns false and leaves the menu
// as it was.
bool BarMnemonic(HWND hwnd, MENU *pm, CHAR ch)
{
    LONG i = FindMnemonic(pm, ch);
    if (i < 0 || !ItemIsEnabled(pm->aItems[(size_t)i])) return false;
    Activate(hwnd, pm, i, false);
    return true;
}

bool BarOpenFirst(HWND hwnd, MENU *pm)
{
    if (pm->aItems.empty() || !pm->aItems[0].pSubmenu) return false;
    Activate(hwnd, pm, 0, false);
    return true;
}

// The focus goes back where it was unless it has moved on meanwhile.
void BarExit(HWND hwnd, MENU *pm)
{
    if (!pm->fMenuMode) return;
    ClosePopup(pm);
    // Cleared before the capture and the focus are released: the focus change sends WM_SETFOCUS
    // back to the bar, and BarLostFocus must then find menu mode over.
    pm->fMenuMode = false;
    pm->fButtonDown = false;
    pm->fDropped = false;
    Select(hwnd, pm, -1);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    HWND hwndPrev = pm->hwndFocusPrev;
    pm->hwndFocusPrev = 0;
    // The remembered window may have been destroyed meanwhile; then no window gets the focus.
    if (WinQueryFocus(HWND_DESKTOP) == hwnd) WinSetFocus(HWND_DESKTOP, WinIsWindow(0, hwndPrev) ? hwndPrev : 0);
}

void BarLostFocus(HWND hwnd, MENU *pm)
{
    if (!pm->fMenuMode) return;
    // The focus is already going elsewhere, so the remembered window is dropped and BarExit cannot
    // hand it back there.
    pm->hwndFocusPrev = 0;
    BarExit(hwnd, pm);
}

void BarDestroyed(HWND, MENU *pm) { ClosePopup(pm); }

}  // namespace plat

// SPDX-License-Identifier: GPL-3.0-or-later
// The WC_MENU windows: an action bar (a frame's FID_MENU, or its system
// menu button) and the pull-down submenus it opens, which are windows of
// their own above everything on the desktop. The bar runs menu mode: while
// it lasts the bar has the focus and the mouse capture and drives its
// submenu's highlight.
#pragma once

#include <string>
#include <vector>

#include "platform/win.h"

namespace plat {

struct MENUITEM {
    USHORT afStyle = 0;
    USHORT afAttribute = 0;
    USHORT id = 0;
    std::string strText;
    const MENUTEMPLATE *pSubmenu = nullptr;
    RECTL rcl = {0, 0, 0, 0};  // in the menu window
};

struct MENU {
    ULONG flStyle = 0;  // MS_ACTIONBAR, MS_SYSMENU, or 0 for a submenu
    std::vector<MENUITEM> aItems;
    const ICONTEMPLATE *pIcon = nullptr;
    LONG iSel = -1;  // the highlighted item
    // The bar's menu mode.
    bool fMenuMode = false;
    bool fButtonDown = false;
    bool fDropped = false;    // submenus open as the selection moves along the bar
    bool fSwallowUp = false;  // a press that ended menu mode keeps its release
    HWND hwndPopup = 0;
    HWND hwndFocusPrev = 0;
};

MENU *MenuData(HWND hwnd);
bool MenuIsBar(const MENU *pm);

// Items: separators take no highlight; disabled items may be highlighted
// but never chosen; the bar's keyboard cursor passes over button items.
bool ItemIsSeparator(const MENUITEM &mi);
bool ItemIsEnabled(const MENUITEM &mi);
bool ItemIsButton(const MENUITEM &mi);
CHAR ItemMnemonic(const MENUITEM &mi);

// The size a submenu of this template needs.
void PopupMeasure(const MENUTEMPLATE *pmt, LONG *pcx, LONG *pcy);

void MenuLayout(HWND hwnd, MENU *pm);
void MenuPaint(HWND hwnd, MENU *pm);
void MenuInvalidateItem(HWND hwnd, const MENU *pm, LONG i);
LONG MenuItemAt(const MENU *pm, POINTL ptl);  // -1 outside every item

// Menu mode, worked by the bar.
MRESULT BarMouse(HWND hwnd, MENU *pm, ULONG msg, MPARAM mp1);
MRESULT BarChar(HWND hwnd, MENU *pm, MPARAM mp1, MPARAM mp2);
bool BarEnter(HWND hwnd, MENU *pm);              // F10, lone Alt: select the first item, or leave
bool BarMnemonic(HWND hwnd, MENU *pm, CHAR ch);  // Alt+letter from the window
bool BarOpenFirst(HWND hwnd, MENU *pm);          // Alt+Space on the system menu
void BarExit(HWND hwnd, MENU *pm);
void BarLostFocus(HWND hwnd, MENU *pm);
void BarDestroyed(HWND hwnd, MENU *pm);

}  // namespace plat

// SPDX-License-Identifier: GPL-3.0-or-later
// What the frame, menu and dialog procedures share: the frame's record, its
// geometry, the keyboard navigation among a frame's children, and the
// private messages between a frame and its menus.
#pragma once

#include <vector>

#include "platform/win.h"

namespace plat {

// The min/hide button pair of a title bar (FID_MINMAX).
#define WC_MINMAX ((PCSZ) "#frame.minmax")

// Style bits of a WC_MENU window: the action bar of a frame, and the system
// menu button (an action bar of one item that shows the frame's icon).
constexpr ULONG MS_ACTIONBAR = 0x0010;
constexpr ULONG MS_SYSMENU = 0x0020;

// An item style of the system menu: it sends WM_SYSCOMMAND, not WM_COMMAND.
constexpr USHORT MIS_SYSCOMMAND = 0x0040;

// Messages from a frame to its menus; a window that is not a menu answers 0.
constexpr ULONG MM_ENTER = 0x0190;     // F10 or a lone Alt: select the bar, or leave it
constexpr ULONG MM_MNEMONIC = 0x0191;  // mp1 the letter: open or choose that bar item
constexpr ULONG MM_OPEN = 0x0192;      // open the first item's submenu
constexpr ULONG MM_CANCEL = 0x0193;    // leave menu mode, if the menu is in it
constexpr ULONG MM_SETICON = 0x0194;   // mp1 the ICONTEMPLATE shown by a system menu

// A frame window's own record. Dialogs keep their modal state here, as the
// dialog procedure may use the window's QWL_USER pointer for itself.
struct FRAME {
    ULONG flCreate = 0;           // the FCF_ flags
    PFNWP pfnDlg = nullptr;       // set for a dialog: its messages go there
    HWND hwndFocusSave = 0;       // the focus inside the frame when it was deactivated
    HWND hwndFocusBefore = 0;     // a dialog: the focus when it was loaded
    bool *pfModalDone = nullptr;  // the running WinProcessDlg's end flag and result
    ULONG *pulModalResult = nullptr;
    bool fMain = false;  // its title and icon are the host window's
    struct FORWARD {
        ULONG msg;
        MPARAM mp1, mp2;
    };
    std::vector<FORWARD> aForwarding;  // notifications being passed to the client
};

// The record of a frame window; null for any other window.
FRAME *FrameFromHwnd(HWND hwnd);

MRESULT FrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT TitleBarWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT MinMaxWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT MenuWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The frame's standard processing, which WinDefDlgProc shares.
MRESULT FrameDefault(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Geometry: the border width of a frame style, the heights of the title bar
// and the menu bar, and the frame's interior below its title and menu bars.
LONG FrameBorder(ULONG flStyle);
LONG FrameTitleHeight();
LONG FrameMenuHeight();
bool FrameHasTitleRow(ULONG flCreate);
void FrameLayout(HWND hwnd);

// The top-level window (child of the desktop) that holds hwnd, or 0.
HWND FrameTopLevel(HWND hwnd);
bool IsInside(HWND hwndRoot, HWND hwnd);  // hwnd is hwndRoot or one of its descendants
// Alt+F4 on a frame with a system menu: posts its Close and answers true.
bool FrameCloseKey(HWND hwnd, USHORT vk, bool fAlt, bool fCtrl);

// Keyboard navigation among the direct children of a frame, in their
// creation order (a dialog's template order): the bottom of the z-order first.
std::vector<HWND> NavOrder(HWND hwndFrame);
HWND NavFirstTabStop(HWND hwndFrame);
bool NavTab(HWND hwndFrame, bool fBackward);
bool NavMnemonic(HWND hwndFrame, CHAR ch);
HWND NavDefaultButton(HWND hwndFrame);
bool NavIsPushButton(HWND hwnd);

}  // namespace plat

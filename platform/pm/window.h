// SPDX-License-Identifier: GPL-3.0-or-later
// The window table and tree. Everything here is guarded by DesktopMutex();
// window procedures are never called with it held.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/fb/framebuffer.h"
#include "platform/win.h"

namespace plat {

struct MQ;

struct WND {
    HWND hwnd = 0;  // 0: the slot is free
    HWND hwndParent = 0;
    HWND hwndOwner = 0;
    std::vector<HWND> aChildren;  // bottom of the z-order first
    PFNWP pfn = nullptr;
    std::string strClass;
    std::string strText;
    ULONG flStyle = 0;
    USHORT id = 0;
    LONG x = 0, y = 0, cx = 0, cy = 0;  // in the parent's coordinates
    PVOID pUser = nullptr;
    bool fTransparent = false;
    MQ *pmq = nullptr;                // the queue of the thread that owns the window
    RECTL rclInvalid = {0, 0, 0, 0};  // window coordinates; empty: valid
};

// Bumped on every change of the tree's geometry, so presentation spaces
// know when to work out their clipping again.
// Read without the lock by a thread that draws through a presentation space
// it prepared, to know its clipping still holds.
extern std::atomic<ULONG> g_ulTreeGeneration;
// Lands queued primitives, which were clipped by the tree as it was, and
// moves the generation on. With DesktopMutex held.
void WndTreeChanged();

WND *WndFromHandle(HWND hwnd);  // null for a stale or unknown handle
WND *WndDesktop();
void WndInitDesktop();

// The window's rectangle and origin in desktop coordinates, clipped to its
// ancestors; empty if it or an ancestor is hidden.
RECTL WndDesktopRect(const WND *pwnd, bool fClipToAncestors);
POINTL WndDesktopOrigin(const WND *pwnd);
bool WndIsShowing(const WND *pwnd);
bool WndIsEnabledTree(const WND *pwnd);  // neither it nor an ancestor disabled
WND *WndTopLevel(WND *pwnd);             // the ancestor that is a child of the desktop

// Marks a desktop area invalid in every showing window that it touches.
void WndInvalidateDesktopArea(const RECTL &rclDesktop);
void WndInvalidate(WND *pwnd, const RECTL *prcl, bool fChildren);

// Calls a window procedure with no lock held, and the message hook first.
MRESULT WndCall(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Sees every message that reaches a window procedure, sent or posted (the
// test interface's); null for none.
typedef void (*PFNWNDHOOK)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void WndSetMsgHook(PFNWNDHOOK pfn);

// Rectangle arithmetic on half-open rectangles.
bool RectEmpty(const RECTL &rcl);
RECTL RectIntersect(const RECTL &a, const RECTL &b);
RECTL RectUnion(const RECTL &a, const RECTL &b);
RECTL RectOffset(const RECTL &rcl, LONG dx, LONG dy);

}  // namespace plat

// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing and small services shared by the standard controls: the period
// look of light grey faces with white and dark grey bevels.
#pragma once

#include "platform/gpi.h"
#include "platform/gpi/helpers.h"
#include "platform/look/look.h"
#include "platform/win.h"

namespace plat {

// A raised face (white and dark grey bevel, light grey inside) filling rcl.
void CtlRaisedFace(HPS hps, const RECTL &rcl);

// Every other pixel of the outline of rcl, in black.
void CtlFocusRect(HPS hps, const RECTL &rcl);

// A small solid triangle centred in rcl, pointing left or right.
void CtlArrow(HPS hps, const RECTL &rcl, bool fLeft, LONG lColor);

bool CtlEnabled(HWND hwnd);
void CtlInvalidate(HWND hwnd);

// The point of a mouse message, in the window's coordinates (signed: with
// the capture it may lie outside).
POINTL CtlMousePoint(MPARAM mp1);
bool CtlInRect(const RECTL &rcl, const POINTL &ptl);

// Sends a notification to the owner, or to the parent of a window without one.
MRESULT CtlNotify(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL CtlPostNotify(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The window's own record, made on WM_CREATE and freed on WM_DESTROY.
template <typename T>
T *CtlData(HWND hwnd)
{
    return static_cast<T *>(WinQueryWindowPtr(hwnd, QWL_USER));
}

// The opening of a control's window procedure: the record for msg, made
// (empty, for the procedure's WM_CREATE to fill) on WM_CREATE. Null when
// nothing is left to do, and *pmr is the answer: on WM_DESTROY, which frees
// the record, and for a message that comes before WM_CREATE.
template <typename T>
T *CtlRecord(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT *pmr)
{
    if (msg == WM_CREATE) {
        T *p = new T();
        WinSetWindowPtr(hwnd, QWL_USER, p);
        return p;
    }
    T *p = CtlData<T>(hwnd);
    if (!p) {
        *pmr = WinDefWindowProc(hwnd, msg, mp1, mp2);
        return nullptr;
    }
    if (msg == WM_DESTROY) {
        WinSetWindowPtr(hwnd, QWL_USER, nullptr);
        delete p;
        *pmr = 0;
        return nullptr;
    }
    return p;
}

// WM_PAINT: paint(hps) inside the paint bracket.
template <typename F>
void CtlPaint(HWND hwnd, F paint)
{
    RECTL rcl;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rcl);
    paint(hps);
    WinEndPaint(hps);
}

}  // namespace plat

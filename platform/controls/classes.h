// SPDX-License-Identifier: GPL-3.0-or-later
// What the dialog and frame keyboard handling can ask of the standard
// controls. WM_QUERYDLGCODE answers with one of the DLGC_ kinds;
// WM_MATCHMNEMONIC (mp1 = the character) answers TRUE when the control's text
// marks that letter, in either case, as its mnemonic.
#pragma once

#include "platform/win.h"

#define DLGC_ENTRYFIELD 0x0001
#define DLGC_PUSHBUTTON 0x0002
#define DLGC_DEFAULT 0x0004  // added to DLGC_PUSHBUTTON for BS_DEFAULT
#define DLGC_RADIOBUTTON 0x0008
#define DLGC_STATIC 0x0010
#define DLGC_SCROLLBAR 0x0020
#define DLGC_SLIDER 0x0040

namespace plat {

// A held arrow, shaft or slider button repeats its step: first after a
// delay, then at a steady rate, by a timer of the control's own window.
constexpr ULONG TID_REPEAT = 1;
constexpr ULONG REPEAT_DELAY_MS = 400;
constexpr ULONG REPEAT_RATE_MS = 50;

MRESULT ButtonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT StaticWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EntryFieldWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ScrollBarWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT SliderWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace plat

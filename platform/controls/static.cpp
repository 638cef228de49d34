// SPDX-License-Identifier: GPL-3.0-or-later
// WC_STATIC: text labels and group boxes.
#include "platform/controls/classes.h"
#include "platform/controls/ctlutil.h"
#include "platform/pm/services.h"
#include "platform/text/font.h"

namespace plat {

namespace {

constexpr LONG CAPTION_INDENT = 6;  // from the box's left edge to its caption
constexpr LONG CAPTION_PAD = 2;     // cleared on either side of the caption

bool IsGroupBox(HWND hwnd) { return (WinQueryWindowStyle(hwnd) & 0x000F) == SS_GROUPBOX; }

// Labels take their text as it is: a "~" is shown, not taken as a mnemonic.
void PaintText(HPS hps, HWND hwnd)
{
    RECTL r = LookWindowRect(hwnd);
    GpiFillBox(hps, r.xLeft, r.yBottom, r.xRight, r.yTop, SYSCLR_WINDOW);
    LookText(hps, r.xLeft, r.yTop - FontAscent(), LookWindowText(hwnd), false,
             CtlEnabled(hwnd) ? SYSCLR_WINDOWTEXT : SYSCLR_DISABLEDTEXT);
}

// Only the etched outline and the caption: whatever lies inside shows through.
void PaintGroupBox(HPS hps, HWND hwnd)
{
    RECTL r = LookWindowRect(hwnd);
    std::string str = LookWindowText(hwnd);
    LONG yTop = r.yTop - FontHeight() / 2;  // the outline's top runs through the caption
    RECTL rDark = {r.xLeft, r.yBottom + 1, r.xRight - 1, yTop};
    RECTL rLight = {r.xLeft + 1, r.yBottom, r.xRight, yTop - 1};
    GpiFrameRect(hps, rLight, SYSCLR_BUTTONLIGHT, SYSCLR_BUTTONLIGHT);
    GpiFrameRect(hps, rDark, SYSCLR_BUTTONDARK, SYSCLR_BUTTONDARK);
    if (str.empty()) return;
    LONG cx = FontTextWidth(str.data(), (LONG)str.size(), false);
    LONG x = r.xLeft + CAPTION_INDENT;
    GpiFillBox(hps, x - CAPTION_PAD, r.yTop - FontHeight(), x + cx + CAPTION_PAD, r.yTop, SYSCLR_WINDOW);
    LookText(hps, x, r.yTop - FontAscent(), str, false, CtlEnabled(hwnd) ? SYSCLR_WINDOWTEXT : SYSCLR_DISABLEDTEXT);
}

// A shorter caption must not leave the old one's end behind, and the box
// does not paint its inside: the strip is repainted from the parent up.
void InvalidateCaptionStrip(HWND hwnd)
{
    RECTL rclPos;
    if (!WinQueryWindowPos(hwnd, &rclPos)) return;
    RECTL rcl = {rclPos.xLeft, rclPos.yTop - FontHeight(), rclPos.xRight, rclPos.yTop};
    WinInvalidateRect(WinQueryWindow(hwnd, QW_PARENT), &rcl, TRUE);
}

}  // namespace

MRESULT StaticWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
        case WM_CREATE:
            // A group box lets the mouse and the drawing of what it frames through.
            if (IsGroupBox(hwnd)) WndSetTransparent(hwnd, true);
            return MRFROMLONG(FALSE);
        case WM_PAINT:
            CtlPaint(hwnd, [&](HPS hps) {
                if (IsGroupBox(hwnd))
                    PaintGroupBox(hps, hwnd);
                else
                    PaintText(hps, hwnd);
            });
            return 0;
        case WM_ENABLE:
        case WM_SETTEXT:
            if (IsGroupBox(hwnd))
                InvalidateCaptionStrip(hwnd);
            else
                CtlInvalidate(hwnd);
            return 0;
        case WM_QUERYDLGCODE:
            return MRFROMLONG(DLGC_STATIC);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace plat

// SPDX-License-Identifier: GPL-3.0-or-later
// WC_ENTRYFIELD: a one-line text field edited with the keyboard and the mouse.
#include <algorithm>
#include <cstdlib>

#include "platform/controls/classes.h"
#include "platform/controls/ctlutil.h"
#include "platform/pm/services.h"
#include "platform/text/font.h"

namespace plat {

namespace {

struct ENTRY {
    std::string str;  // code page 865
    LONG iCursor = 0;
    LONG iAnchor = 0;  // the other end of the selection; equal to iCursor: none
    LONG cchLimit = ENTRYFIELD_DEFAULT_LIMIT;
    LONG xScroll = 0;  // pixels of text scrolled out at the left
    bool fFocus = false;
    bool fTracking = false;  // button 1 is selecting with the capture
};

constexpr LONG MARGIN = 1;  // between the border and the text

LONG Width(const ENTRY *pe, LONG cch) { return FontTextWidth(pe->str.data(), cch, false); }
LONG SelLow(const ENTRY *pe) { return std::min(pe->iCursor, pe->iAnchor); }
LONG SelHigh(const ENTRY *pe) { return std::max(pe->iCursor, pe->iAnchor); }

// ES_MARGIN gives a sunken border of two lines; a field hardly taller than
// the text (a dialog's) keeps only the outer one, to leave the text its room.
LONG BorderWidth(HWND hwnd)
{
    if (!(WinQueryWindowStyle(hwnd) & ES_MARGIN)) return 0;
    return LookWindowRect(hwnd).yTop >= FontHeight() + 6 ? 2 : 1;
}

// The part of the window the text shows in.
RECTL TextArea(HWND hwnd)
{
    RECTL r = LookWindowRect(hwnd);
    LONG d = BorderWidth(hwnd) + MARGIN;
    return RECTL{r.xLeft + d, r.yBottom + d, std::max(r.xLeft + d, r.xRight - d), std::max(r.yBottom + d, r.yTop - d)};
}

// The x of the text's start, in window coordinates. Right-aligned text that
// fits ends one pixel short of the right edge, to leave room for the caret.
LONG TextOrigin(HWND hwnd, const ENTRY *pe)
{
    RECTL ra = TextArea(hwnd);
    LONG cxArea = ra.xRight - ra.xLeft;
    LONG lAlign = 0;
    if (WinQueryWindowStyle(hwnd) & ES_RIGHT) lAlign = std::max<LONG>(0, cxArea - 1 - Width(pe, (LONG)pe->str.size()));
    return ra.xLeft + lAlign - pe->xScroll;
}

// Scrolls the text so that the caret lies inside the text area.
void ShowCursor(HWND hwnd, ENTRY *pe)
{
    RECTL ra = TextArea(hwnd);
    LONG cxArea = ra.xRight - ra.xLeft;
    LONG xCaret = TextOrigin(hwnd, pe) + Width(pe, pe->iCursor) - ra.xLeft;
    if (xCaret < 0) pe->xScroll += xCaret;
    if (xCaret > cxArea - 1) pe->xScroll += xCaret - (cxArea - 1);
    LONG xMax = std::max<LONG>(0, Width(pe, (LONG)pe->str.size()) + 1 - cxArea);
    pe->xScroll = std::clamp<LONG>(pe->xScroll, 0, xMax);
}

// The character boundary nearest to a window x.
LONG IndexAt(HWND hwnd, const ENTRY *pe, LONG x)
{
    LONG xRel = x - TextOrigin(hwnd, pe);
    LONG iBest = 0;
    for (LONG i = 1; i <= (LONG)pe->str.size(); i++)
        if (std::abs(Width(pe, i) - xRel) < std::abs(Width(pe, iBest) - xRel)) iBest = i;
    return iBest;
}

void Notify(HWND hwnd, USHORT usCode)
{
    CtlNotify(hwnd, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), usCode), MPFROMLONG(hwnd));
}

// After an edit: the window system's copy of the text, the view, the owner.
void Changed(HWND hwnd, ENTRY *pe)
{
    WndSetText(hwnd, pe->str.c_str());
    ShowCursor(hwnd, pe);
    CtlInvalidate(hwnd);
    Notify(hwnd, EN_CHANGE);
}

void MoveCursor(HWND hwnd, ENTRY *pe, LONG i, bool fExtend)
{
    pe->iCursor = std::clamp<LONG>(i, 0, (LONG)pe->str.size());
    if (!fExtend) pe->iAnchor = pe->iCursor;
    ShowCursor(hwnd, pe);
    CtlInvalidate(hwnd);
}

// Typing replaces the selection; a character that would pass the limit is refused.
bool Insert(ENTRY *pe, CHAR ch)
{
    LONG lo = SelLow(pe), hi = SelHigh(pe);
    if ((LONG)pe->str.size() - (hi - lo) + 1 > pe->cchLimit) return false;
    pe->str.replace((size_t)lo, (size_t)(hi - lo), 1, ch);
    pe->iCursor = pe->iAnchor = lo + 1;
    return true;
}

// Backspace and Delete take the selection, or one character before or after the cursor.
bool Erase(ENTRY *pe, bool fBefore)
{
    LONG lo = SelLow(pe), hi = SelHigh(pe);
    if (lo == hi) {
        if (fBefore && lo > 0) lo--;
        if (!fBefore && hi < (LONG)pe->str.size()) hi++;
        if (lo == hi) return false;
    }
    pe->str.erase((size_t)lo, (size_t)(hi - lo));
    pe->iCursor = pe->iAnchor = lo;
    return true;
}

MRESULT OnChar(HWND hwnd, ENTRY *pe, MPARAM mp1, MPARAM mp2)
{
    USHORT fs = SHORT1FROMMP(mp1);
    BYTE ch = (BYTE)SHORT1FROMMP(mp2);
    USHORT vk = SHORT2FROMMP(mp2);
    // Tab, Enter, Esc, Alt and Ctrl keys and the rest belong to the dialog or the frame.
    if ((fs & (KC_KEYUP | KC_ALT | KC_CTRL)) || !CtlEnabled(hwnd)) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    bool fShift = fs & KC_SHIFT;
    if ((fs & KC_VIRTUALKEY) && vk != VK_SPACE) {
        LONG lo = SelLow(pe), hi = SelHigh(pe);
        switch (vk) {
            case VK_LEFT:
                MoveCursor(hwnd, pe, fShift || lo == hi ? pe->iCursor - 1 : lo, fShift);
                return MRFROMLONG(TRUE);
            case VK_RIGHT:
                MoveCursor(hwnd, pe, fShift || lo == hi ? pe->iCursor + 1 : hi, fShift);
                return MRFROMLONG(TRUE);
            case VK_HOME:
                MoveCursor(hwnd, pe, 0, fShift);
                return MRFROMLONG(TRUE);
            case VK_END:
                MoveCursor(hwnd, pe, (LONG)pe->str.size(), fShift);
                return MRFROMLONG(TRUE);
            case VK_BACKSPACE:
            case VK_DELETE:
                if (Erase(pe, vk == VK_BACKSPACE)) Changed(hwnd, pe);
                return MRFROMLONG(TRUE);
        }
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    if ((fs & KC_CHAR) && ch >= 0x20 && ch != 0x7F) {
        if (Insert(pe, (CHAR)ch)) Changed(hwnd, pe);
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

void Paint(HPS hps, HWND hwnd, const ENTRY *pe)
{
    RECTL r = LookWindowRect(hwnd);
    RECTL ra = TextArea(hwnd);
    bool fEnabled = CtlEnabled(hwnd);
    LONG lBack = fEnabled ? SYSCLR_ENTRYFIELD : SYSCLR_WINDOW;
    LONG lText = fEnabled ? SYSCLR_WINDOWTEXT : SYSCLR_DISABLEDTEXT;
    GpiFillBox(hps, r.xLeft, r.yBottom, r.xRight, r.yTop, lBack);

    LONG x0 = TextOrigin(hwnd, pe);
    LONG yBase = LookCentredBaseline(r.yBottom, r.yTop);
    LONG yLow = std::max(ra.yBottom, yBase - FontDescent()), yHigh = std::min(ra.yTop, yBase + FontAscent());
    LONG lo = SelLow(pe), hi = SelHigh(pe);
    if (!pe->fFocus) lo = hi = 0;  // the selection shows only while the field has the focus
    std::string strBefore = pe->str.substr(0, (size_t)lo);
    std::string strSel = pe->str.substr((size_t)lo, (size_t)(hi - lo));
    std::string strAfter = pe->str.substr((size_t)hi);
    LONG xSel = x0 + Width(pe, lo), xAfter = x0 + Width(pe, hi);
    LookText(hps, x0, yBase, strBefore, false, lText);
    if (hi > lo) {
        GpiFillBox(hps, xSel, yLow, xAfter, yHigh, SYSCLR_HILITEBACKGROUND);
        LookText(hps, xSel, yBase, strSel, false, SYSCLR_HILITEFOREGROUND);
    }
    LookText(hps, xAfter, yBase, strAfter, false, lText);
    if (pe->fFocus) {
        LONG xCaret = x0 + Width(pe, pe->iCursor);
        GpiFillBox(hps, xCaret, yLow, xCaret + 1, yHigh, SYSCLR_WINDOWTEXT);
    }
    // Text scrolled past the area's ends is covered again by the margins and the border.
    GpiFillBox(hps, r.xLeft, r.yBottom, ra.xLeft, r.yTop, lBack);
    GpiFillBox(hps, ra.xRight, r.yBottom, r.xRight, r.yTop, lBack);
    LONG cBorder = BorderWidth(hwnd);
    if (cBorder >= 1) GpiFrameRect(hps, r, SYSCLR_BUTTONDARK, SYSCLR_BUTTONLIGHT);
    if (cBorder >= 2)
        GpiFrameRect(hps, RECTL{r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1}, CLR_BLACK, SYSCLR_BUTTONMIDDLE);
}

MRESULT OnMouse(HWND hwnd, ENTRY *pe, ULONG msg, MPARAM mp1)
{
    POINTL ptl = CtlMousePoint(mp1);
    switch (msg) {
        case WM_BUTTON1DOWN:
            if (!CtlEnabled(hwnd)) break;
            // Taking the focus selects everything; the click then places the cursor.
            if (WinQueryFocus(HWND_DESKTOP) != hwnd) WinSetFocus(HWND_DESKTOP, hwnd);
            pe = CtlData<ENTRY>(hwnd);
            if (!pe) break;
            MoveCursor(hwnd, pe, IndexAt(hwnd, pe, ptl.x), false);
            WinSetCapture(HWND_DESKTOP, hwnd);
            pe->fTracking = true;
            break;
        case WM_MOUSEMOVE:
            if (pe->fTracking) MoveCursor(hwnd, pe, IndexAt(hwnd, pe, ptl.x), true);
            break;
        case WM_BUTTON1UP:
            if (!pe->fTracking) break;
            pe->fTracking = false;
            if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
            break;
    }
    return MRFROMLONG(TRUE);
}

}  // namespace

MRESULT EntryFieldWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    MRESULT mr;
    ENTRY *pe = CtlRecord<ENTRY>(hwnd, msg, mp1, mp2, &mr);
    if (!pe) return mr;
    switch (msg) {
        case WM_CREATE:
            if (const CREATESTRUCT *pcs = static_cast<const CREATESTRUCT *>(PVOIDFROMMP(mp2)); pcs && pcs->pszText)
                pe->str = pcs->pszText;
            return MRFROMLONG(FALSE);
        case WM_PAINT:
            CtlPaint(hwnd, [&](HPS hps) { Paint(hps, hwnd, pe); });
            return 0;
        case WM_CHAR:
            return OnChar(hwnd, pe, mp1, mp2);
        case WM_BUTTON1DOWN:
        case WM_MOUSEMOVE:
        case WM_BUTTON1UP:
            return OnMouse(hwnd, pe, msg, mp1);
        case WM_SETFOCUS:
            pe->fFocus = SHORT1FROMMP(mp2) != FALSE;
            if (pe->fFocus) {
                pe->iAnchor = 0;
                pe->iCursor = (LONG)pe->str.size();
                ShowCursor(hwnd, pe);
            }
            CtlInvalidate(hwnd);
            Notify(hwnd, pe->fFocus ? EN_SETFOCUS : EN_KILLFOCUS);
            return 0;
        case WM_SETTEXT:
            pe->str = LookWindowText(hwnd);
            pe->iCursor = pe->iAnchor = 0;
            pe->xScroll = 0;
            CtlInvalidate(hwnd);
            Notify(hwnd, EN_CHANGE);
            return 0;
        case WM_ENABLE:
            CtlInvalidate(hwnd);
            return 0;
        case EM_QUERYSEL:
            return MPFROM2SHORT(SelLow(pe), SelHigh(pe));
        case EM_SETSEL: {
            LONG cch = (LONG)pe->str.size();
            pe->iAnchor = std::clamp<LONG>(SHORT1FROMMP(mp1), 0, cch);
            pe->iCursor = std::clamp<LONG>(SHORT2FROMMP(mp1), 0, cch);
            ShowCursor(hwnd, pe);
            CtlInvalidate(hwnd);
            return MRFROMLONG(TRUE);
        }
        case EM_SETTEXTLIMIT:
            pe->cchLimit = SHORT1FROMMP(mp1);
            return MRFROMLONG(TRUE);
        case WM_QUERYDLGCODE:
            return MRFROMLONG(DLGC_ENTRYFIELD);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace plat

// SPDX-License-Identifier: GPL-3.0-or-later
// WC_BUTTON: push buttons and auto radio buttons.
#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/controls/classes.h"
#include "platform/controls/ctlutil.h"
#include "platform/text/font.h"

namespace plat {

namespace {

// Runs push buttons and auto radio buttons from one window procedure, with a BUTTON record for
// each window. The pointer, the Space key and BM_CLICK all end in Click, which reports a command
// for a push button, or clears the rest of the group, checks itself and notifies for a radio
// button. A press lasts over several messages: button down takes the capture, moves switch the
// pressed look, and the release decides whether it was a click. Handlers change the record and
// invalidate the window; the drawing is done in WM_PAINT from the record, the window's style, its
// text and its enabled state.
struct BUTTON {
    bool fChecked = false;
    bool fTracking = false;  // button 1 went down on it; the capture is ours
    bool fPressed = false;   // tracking with the pointer inside: the pressed look
    bool fFocus = false;
};

// Both the rows and the columns of g_apszRadio, and the loop bounds that index it: a new size
// needs a new picture and a new place for the dot in PaintRadio.
constexpr LONG RADIO_SIZE = 12;
constexpr LONG RADIO_LEFT = 2;  // the circle's distance from the left edge
constexpr LONG RADIO_GAP = 4;   // between the circle and the text

// The circle, top row first: D dark grey, K black, G light grey, W white,
// w the white inside (grey when disabled), . not drawn.
const char *const g_apszRadio[RADIO_SIZE] = {
    "....DDDD....", "..DDKKKKDD..", ".DKKwwwwGGW.", ".DKwwwwwwGW.", "DKwwwwwwwwGW", "DKwwwwwwwwGW",
    "DKwwwwwwwwGW", "DKwwwwwwwwGW", ".DKwwwwwwGW.", ".DGGwwwwGGW.", "..WWGGGGWW..", "....WWWW....",
};
// Laid over rows and columns 4 to 7 of the circle, its middle: (12 - 4) / 2 = 4.
const char *const g_apszDot[4] = {".##.", "####", "####", ".##."};

// Only the low four bits hold the kind of button, so BS_DEFAULT and WS_GROUP do not disturb the
// test. Any other kind is treated as a push button.
bool IsRadio(HWND hwnd) { return (WinQueryWindowStyle(hwnd) & 0x000F) == BS_AUTORADIOBUTTON; }

// Asks the window by message instead of reading its style, because a sibling may be of another
// class, where the same style bits mean something else.
bool AnswersRadio(HWND hwnd)
{
    return hwnd && (LONGFROMMR(WinSendMsg(hwnd, WM_QUERYDLGCODE, MPVOID, MPVOID)) & DLGC_RADIOBUTTON);
}

// The radio buttons of hwnd's group: from the nearest window with WS_GROUP at
// or above it in the z-order, downwards to the next window with WS_GROUP.
std::vector<HWND> GroupRadios(HWND hwnd)
{
    HWND hwndHead = hwnd;
    while (!(WinQueryWindowStyle(hwndHead) & WS_GROUP)) {
        HWND hwndPrev = WinQueryWindow(hwndHead, QW_PREV);
        // With no WS_GROUP above, the topmost sibling heads the group.
        if (!hwndPrev) break;
        hwndHead = hwndPrev;
    }
    std::vector<HWND> a;
    for (HWND h = hwndHead; h; h = WinQueryWindow(h, QW_NEXT)) {
        // The head's own WS_GROUP must not end the walk. With A (group), B, C, D (group), a start
        // at C climbs to A, collects from A, B and C, and stops at D.
        if (h != hwndHead && (WinQueryWindowStyle(h) & WS_GROUP)) break;
        // hwnd is taken without being asked, so the list always holds the caller's own button.
        if (h == hwnd || AnswersRadio(h)) a.push_back(h);
    }
    return a;
}

void SetChecked(HWND hwnd, BUTTON *pb, bool fChecked)
{
    if (pb->fChecked == fChecked) return;
    pb->fChecked = fChecked;
    CtlInvalidate(hwnd);
}

// A click by the pointer, the Space key or BM_CLICK.
void Click(HWND hwnd, BUTTON *pb, bool fPointer)
{
    USHORT id = WinQueryWindowUShort(hwnd, QWS_ID);
    if (!IsRadio(hwnd)) {
        CtlPostNotify(hwnd, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, fPointer ? TRUE : FALSE));
        return;
    }
    // The others are cleared first, so that the owner sees one choice when WM_CONTROL arrives. A
    // click on a button already checked still notifies.
    for (HWND h : GroupRadios(hwnd))
        if (h != hwnd) WinSendMsg(h, BM_SETCHECK, MPFROMSHORT(FALSE), MPVOID);
    SetChecked(hwnd, pb, true);
    CtlNotify(hwnd, WM_CONTROL, MPFROM2SHORT(id, BN_CLICKED), MPFROMLONG(hwnd));
}

// An arrow key on a radio button moves the focus to the next (or previous)
// usable button of its group, round the end, and chooses it.
bool MoveInGroup(HWND hwnd, bool fForward)
{
    std::vector<HWND> a = GroupRadios(hwnd);
    size_t n = a.size(), iSelf = 0;
    while (iSelf < n && a[iSelf] != hwnd)
        iSelf++;
    // Stops short of n steps, so the button never chooses itself; alone in its group it returns
    // false.
    for (size_t step = 1; step < n; step++) {
        // Adding n before subtracting keeps the unsigned index from wrapping: of 4 buttons, one
        // step back from 0 is (0 + 4 - 1) % 4 = 3.
        HWND h = a[(fForward ? iSelf + step : iSelf + n - step) % n];
        if (WinIsWindowVisible(h) && CtlEnabled(h)) {
            WinSetFocus(HWND_DESKTOP, h);
            // The click goes as a message because the target must change its own record; it also
            // clears the button that was left.
            WinSendMsg(h, BM_CLICK, MPVOID, MPVOID);
            return true;
        }
    }
    return false;
}

// The text is drawn before the border, so that a text wider than the button
// is cut at the border rather than drawn over it.
void PaintPush(HPS hps, HWND hwnd, const BUTTON *pb)
{
    RECTL r = LookWindowRect(hwnd);
    LONG cBorder = (WinQueryWindowStyle(hwnd) & BS_DEFAULT) ? 2 : 1;
    RECTL ri = {r.xLeft + cBorder, r.yBottom + cBorder, r.xRight - cBorder, r.yTop - cBorder};
    GpiFillBox(hps, ri.xLeft, ri.yBottom, ri.xRight, ri.yTop, SYSCLR_BUTTONMIDDLE);
    // y grows upwards, so the pressed text moves right by adding and down by subtracting.
    LONG dxy = pb->fPressed ? 1 : 0;
    std::string str = LookWindowText(hwnd);
    LONG cxText = FontTextWidth(str.data(), (LONG)str.size(), true);
    // Negative room is split too: a text of 70 on a button 50 wide starts 10 left of the edge.
    LONG x = r.xLeft + (r.xRight - r.xLeft - cxText) / 2 + dxy;
    LONG yBase = LookCentredBaseline(r.yBottom, r.yTop) - dxy;
    LookText(hps, x, yBase, str, true, CtlEnabled(hwnd) ? SYSCLR_WINDOWTEXT : SYSCLR_DISABLEDTEXT);
    if (pb->fFocus) {
        RECTL rf = {x - 2, yBase - FontDescent() - 1, x + cxText + 2, yBase + FontAscent() + 1};
        // Kept one pixel inside ri, whose edge the light and dark frame below is drawn on.
        rf.xLeft = std::max(rf.xLeft, ri.xLeft + 1);
        rf.yBottom = std::max(rf.yBottom, ri.yBottom + 1);
        rf.xRight = std::min(rf.xRight, ri.xRight - 1);
        rf.yTop = std::min(rf.yTop, ri.yTop - 1);
        CtlFocusRect(hps, rf);
    }
    for (LONG i = 0; i < cBorder; i++)
        GpiFrameRect(hps, RECTL{r.xLeft + i, r.yBottom + i, r.xRight - i, r.yTop - i}, CLR_BLACK, CLR_BLACK);
    // The outline's corners are cut, which rounds the button a little.
    GpiFillBox(hps, r.xLeft, r.yBottom, r.xLeft + 1, r.yBottom + 1, SYSCLR_WINDOW);
    GpiFillBox(hps, r.xLeft, r.yTop - 1, r.xLeft + 1, r.yTop, SYSCLR_WINDOW);
    GpiFillBox(hps, r.xRight - 1, r.yBottom, r.xRight, r.yBottom + 1, SYSCLR_WINDOW);
    GpiFillBox(hps, r.xRight - 1, r.yTop - 1, r.xRight, r.yTop, SYSCLR_WINDOW);
    if (pb->fPressed)
        GpiFrameRect(hps, ri, SYSCLR_BUTTONDARK, SYSCLR_BUTTONMIDDLE);
    else
        GpiFrameRect(hps, ri, SYSCLR_BUTTONLIGHT, SYSCLR_BUTTONDARK);
}

void PaintRadio(HPS hps, HWND hwnd, const BUTTON *pb)
{
    RECTL r = LookWindowRect(hwnd);
    bool fEnabled = CtlEnabled(hwnd);
    GpiFillBox(hps, r.xLeft, r.yBottom, r.xRight, r.yTop, SYSCLR_WINDOW);
    LONG x0 = r.xLeft + RADIO_LEFT;
    // At height 20 from 0 this is (20 + 12) / 2 - 1 = 15: the circle fills rows 15 down to 4, with
    // 4 free on either side.
    LONG yTop = r.yBottom + (r.yTop - r.yBottom + RADIO_SIZE) / 2 - 1;  // the circle's top row
    for (LONG i = 0; i < RADIO_SIZE; i++) {
        for (LONG j = 0; j < RADIO_SIZE; j++) {
            LONG lColor;
            switch (g_apszRadio[i][j]) {
                case 'D':
                    lColor = SYSCLR_BUTTONDARK;
                    break;
                case 'K':
                    lColor = CLR_BLACK;
                    break;
                case 'G':
                    lColor = SYSCLR_BUTTONMIDDLE;
                    break;
                case 'W':
                    lColor = SYSCLR_BUTTONLIGHT;
                    break;
                case 'w':
                    lColor = fEnabled ? SYSCLR_ENTRYFIELD : SYSCLR_BUTTONMIDDLE;
                    break;
                default:
                    // Goes on with the next column, leaving the background as it is.
                    continue;
            }
            if (pb->fChecked && i >= 4 && i < 8 && j >= 4 && j < 8 && g_apszDot[i - 4][j - 4] == '#')
                lColor = fEnabled ? SYSCLR_WINDOWTEXT : SYSCLR_DISABLEDTEXT;
            GpiFillBox(hps, x0 + j, yTop - i, x0 + j + 1, yTop - i + 1, lColor);
        }
    }
    std::string str = LookWindowText(hwnd);
    LONG cxText = FontTextWidth(str.data(), (LONG)str.size(), true);
    LONG x = x0 + RADIO_SIZE + RADIO_GAP;
    LONG yBase = LookCentredBaseline(r.yBottom, r.yTop);
    LookText(hps, x, yBase, str, true, fEnabled ? SYSCLR_WINDOWTEXT : SYSCLR_DISABLEDTEXT);
    if (pb->fFocus) {
        // Without text the focus rectangle goes round the circle instead, two pixels out on each
        // side.
        RECTL rf = cxText ? RECTL{x - 2, yBase - FontDescent() - 1, x + cxText + 2, yBase + FontAscent() + 1}
                          : RECTL{x0 - 2, yTop - RADIO_SIZE - 1, x0 + RADIO_SIZE + 2, yTop + 3};
        rf.xLeft = std::max(rf.xLeft, r.xLeft);
        rf.yBottom = std::max(rf.yBottom, r.yBottom);
        rf.xRight = std::min(rf.xRight, r.xRight);
        rf.yTop = std::min(rf.yTop, r.yTop);
        CtlFocusRect(hps, rf);
    }
}

bool MatchesMnemonic(HWND hwnd, MPARAM mp1)
{
    CHAR ch = FontMnemonic(LookWindowText(hwnd).c_str());
    // Zero stands for no mnemonic and must not match. The cast keeps characters above 0x7F from
    // reaching tolower as negative values.
    return ch && ch == (CHAR)std::tolower((unsigned char)SHORT1FROMMP(mp1));
}

MRESULT OnChar(HWND hwnd, BUTTON *pb, MPARAM mp1, MPARAM mp2)
{
    USHORT fs = SHORT1FROMMP(mp1);
    USHORT vk = SHORT2FROMMP(mp2);
    // A key press with neither Alt nor Ctrl; Shift is not looked at.
    bool fPlain = !(fs & (KC_KEYUP | KC_ALT | KC_CTRL)) && (fs & KC_VIRTUALKEY) && CtlEnabled(hwnd);
    if (fPlain && vk == VK_SPACE) {
        Click(hwnd, pb, false);
        return MRFROMLONG(TRUE);
    }
    if (fPlain && IsRadio(hwnd)) {
        bool fForward = vk == VK_DOWN || vk == VK_RIGHT;
        if ((fForward || vk == VK_UP || vk == VK_LEFT) && MoveInGroup(hwnd, fForward)) return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

}  // namespace

MRESULT ButtonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    MRESULT mr;
    BUTTON *pb = CtlRecord<BUTTON>(hwnd, msg, mp1, mp2, &mr);
    // Without a record the message is already answered, and mr holds the result.
    if (!pb) return mr;
    switch (msg) {
        case WM_CREATE:
            return MRFROMLONG(FALSE);
        case WM_PAINT:
            CtlPaint(hwnd, [&](HPS hps) {
                if (IsRadio(hwnd))
                    PaintRadio(hps, hwnd, pb);
                else
                    PaintPush(hps, hwnd, pb);
            });
            return 0;
        case WM_BUTTON1DOWN:
            if (!CtlEnabled(hwnd)) return MRFROMLONG(TRUE);
            WinSetFocus(HWND_DESKTOP, hwnd);
            // The capture brings moves and the release here even when the pointer has left the
            // button.
            WinSetCapture(HWND_DESKTOP, hwnd);
            pb->fTracking = pb->fPressed = true;
            CtlInvalidate(hwnd);
            return MRFROMLONG(TRUE);
        case WM_MOUSEMOVE:
            if (pb->fTracking) {
                bool fInside = CtlInRect(LookWindowRect(hwnd), CtlMousePoint(mp1));
                // Repaints only when the pointer crosses the edge, not at every move.
                if (fInside != pb->fPressed) {
                    pb->fPressed = fInside;
                    CtlInvalidate(hwnd);
                }
            }
            return MRFROMLONG(TRUE);
        case WM_BUTTON1UP: {
            if (!pb->fTracking) return MRFROMLONG(TRUE);
            // The press is over and the capture given back before Click, so that whatever the
            // click sets off finds the button up.
            pb->fTracking = pb->fPressed = false;
            if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
            CtlInvalidate(hwnd);
            // Judged by the point of release, not by the last move: letting go outside cancels the
            // click.
            if (CtlInRect(LookWindowRect(hwnd), CtlMousePoint(mp1))) Click(hwnd, pb, true);
            return MRFROMLONG(TRUE);
        }
        case WM_CHAR:
            return OnChar(hwnd, pb, mp1, mp2);
        case WM_SETFOCUS:
            // The low half of mp2 tells whether the focus is gained or lost.
            pb->fFocus = SHORT1FROMMP(mp2) != FALSE;
            CtlInvalidate(hwnd);
            return 0;
        case WM_ENABLE:
        case WM_SETTEXT:
            CtlInvalidate(hwnd);
            return 0;
        case BM_CLICK:
            if (CtlEnabled(hwnd)) Click(hwnd, pb, false);
            return 0;
        case BM_QUERYCHECK:
            return MRFROMSHORT(pb->fChecked ? 1 : 0);
        case BM_SETCHECK: {
            // The answer is the state before the change.
            bool fWas = pb->fChecked;
            if (IsRadio(hwnd)) SetChecked(hwnd, pb, SHORT1FROMMP(mp1) != 0);
            return MRFROMSHORT(fWas ? 1 : 0);
        }
        case WM_QUERYDLGCODE:
            if (IsRadio(hwnd)) return MRFROMLONG(DLGC_RADIOBUTTON);
            return MRFROMLONG(DLGC_PUSHBUTTON | ((WinQueryWindowStyle(hwnd) & BS_DEFAULT) ? DLGC_DEFAULT : 0));
        case WM_MATCHMNEMONIC:
            return MRFROMLONG(MatchesMnemonic(hwnd, mp1) ? TRUE : FALSE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace plat

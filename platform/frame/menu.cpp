// SPDX-License-Identifier: GPL-3.0-or-later
// WC_MENU: the items of a menu window, their layout and their painting.
#include "platform/frame/menu.h"

#include <algorithm>

#include "platform/frame/frame.h"
#include "platform/frame/framedraw.h"
#include "platform/text/font.h"
#include "platform/text/language.h"

namespace plat {

namespace {

constexpr LONG BAR_PAD = 7;     // either side of a bar item's text
constexpr LONG BUTTON_PAD = 8;  // either side of a button item's text
constexpr LONG BUTTON_GAP = 6;  // from the separator bar to the button
constexpr LONG POPUP_BORDER = 2;
constexpr LONG POPUP_LEFT = 14;  // from the item's left edge to its text
constexpr LONG POPUP_RIGHT = 18;
constexpr LONG POPUP_MIN_CX = 60;
constexpr LONG SEPARATOR_CY = 7;

// The system menu, with and without the minimize item, in each language of
// the platform's own texts.
const MENUITEMDEF amiSysEn[] = {
    {MIS_TEXT | MIS_SYSCOMMAND, MIA_DISABLED, SC_RESTORE, "~Restore", nullptr},
    {MIS_TEXT | MIS_SYSCOMMAND, 0, SC_MINIMIZE, "Mi~nimize", nullptr},
    {MIS_SEPARATOR, 0, MIT_NONE, nullptr, nullptr},
    {MIS_TEXT | MIS_SYSCOMMAND, 0, SC_CLOSE, "~Close", nullptr},
};
// Minimize stays in the list but is disabled, so both variants have four items and the same
// height.
const MENUITEMDEF amiSysEnNoMin[] = {
    {MIS_TEXT | MIS_SYSCOMMAND, MIA_DISABLED, SC_RESTORE, "~Restore", nullptr},
    {MIS_TEXT | MIS_SYSCOMMAND, MIA_DISABLED, SC_MINIMIZE, "Mi~nimize", nullptr},
    {MIS_SEPARATOR, 0, MIT_NONE, nullptr, nullptr},
    {MIS_TEXT | MIS_SYSCOMMAND, 0, SC_CLOSE, "~Close", nullptr},
};
const MENUITEMDEF amiSysNo[] = {
    {MIS_TEXT | MIS_SYSCOMMAND, MIA_DISABLED, SC_RESTORE, "~Gjenopprett", nullptr},
    {MIS_TEXT | MIS_SYSCOMMAND, 0, SC_MINIMIZE, "~Minimer", nullptr},
    {MIS_SEPARATOR, 0, MIT_NONE, nullptr, nullptr},
    {MIS_TEXT | MIS_SYSCOMMAND, 0, SC_CLOSE, "~Lukk", nullptr},
};
const MENUITEMDEF amiSysNoNoMin[] = {
    {MIS_TEXT | MIS_SYSCOMMAND, MIA_DISABLED, SC_RESTORE, "~Gjenopprett", nullptr},
    {MIS_TEXT | MIS_SYSCOMMAND, MIA_DISABLED, SC_MINIMIZE, "~Minimer", nullptr},
    {MIS_SEPARATOR, 0, MIT_NONE, nullptr, nullptr},
    {MIS_TEXT | MIS_SYSCOMMAND, 0, SC_CLOSE, "~Lukk", nullptr},
};
const MENUTEMPLATE amtSys[2][2] = {
    // [language][with minimize]
    {{865, 4, amiSysEnNoMin}, {865, 4, amiSysEn}},
    {{865, 4, amiSysNoNoMin}, {865, 4, amiSysNo}},
};
// An item points at one fixed submenu, so each pairing of language and minimize state needs a bar
// item of its own.
const MENUITEMDEF aamiSysBar[2][2][1] = {
    {{{MIS_SUBMENU, 0, FID_SYSMENU, nullptr, &amtSys[0][0]}}, {{MIS_SUBMENU, 0, FID_SYSMENU, nullptr, &amtSys[0][1]}}},
    {{{MIS_SUBMENU, 0, FID_SYSMENU, nullptr, &amtSys[1][0]}}, {{MIS_SUBMENU, 0, FID_SYSMENU, nullptr, &amtSys[1][1]}}},
};
const MENUTEMPLATE amtSysBar[2][2] = {
    {{865, 1, aamiSysBar[0][0]}, {865, 1, aamiSysBar[0][1]}},
    {{865, 1, aamiSysBar[1][0]}, {865, 1, aamiSysBar[1][1]}},
};

// The language is looked up for every new system menu.
const MENUTEMPLATE *SysMenuBar(bool fMinimize)
{
    return &amtSysBar[PlatformLanguage() == LANGUAGE_NORWEGIAN ? 1 : 0][fMinimize ? 1 : 0];
}

// Works on the template, before a submenu window exists. It must give the same heights as
// LayoutPopup, or the rows would not fill the window that PopupMeasure sized.
LONG ItemHeight(const MENUITEMDEF &mid) { return (mid.afStyle & MIS_SEPARATOR) ? SEPARATOR_CY : FontHeight() + 5; }

// Texts are copied into the menu, but a submenu stays a pointer into the template, which must
// therefore outlive the window. Without a template the menu is empty.
void Load(MENU *pm, const MENUTEMPLATE *pmt)
{
    if (!pmt) return;
    for (ULONG i = 0; i < pmt->cItems; i++) {
        const MENUITEMDEF &mid = pmt->aItems[i];
        MENUITEM mi;
        mi.afStyle = mid.afStyle;
        mi.afAttribute = mid.afAttribute;
        mi.id = mid.id;
        mi.strText = mid.pszText ? mid.pszText : "";
        // The pointer counts only when the style says so; from here on, code tests pSubmenu alone
        // and no longer looks at MIS_SUBMENU.
        mi.pSubmenu = (mid.afStyle & MIS_SUBMENU) ? mid.pSubmenu : nullptr;
        pm->aItems.push_back(mi);
    }
}

// Two passes: plain items are laid from the left and button items from the right. A text 30 wide
// takes 30 + 2 * 7 = 44, so the first item spans 2 to 46 and the next starts at 46.
void LayoutBar(HWND hwnd, MENU *pm)
{
    RECTL r = LookWindowRect(hwnd);
    LONG x = 2;
    for (MENUITEM &mi : pm->aItems) {
        if (ItemIsButton(mi)) continue;
        // A separator on a bar is only a gap of 14 pixels; PaintBar draws nothing for it.
        LONG cx = ItemIsSeparator(mi) ? 2 * BAR_PAD : PaintTextWidth(mi.strText, true) + 2 * BAR_PAD;
        mi.rcl = RECTL{x, 1, x + cx, r.yTop - 1};
        x += cx;
    }
    // Button items stand at the right end, in template order.
    LONG xRight = r.xRight - 3;
    // Placing the last button first keeps template order from left to right. In a bar 200 wide, a
    // last button with a text 40 wide spans 141 to 197, and the one before it ends at 139.
    for (size_t i = pm->aItems.size(); i-- > 0;) {
        MENUITEM &mi = pm->aItems[i];
        if (!ItemIsButton(mi)) continue;
        LONG cx = PaintTextWidth(mi.strText, true) + 2 * BUTTON_PAD;
        mi.rcl = RECTL{xRight - cx, 2, xRight, r.yTop - 2};
        xRight -= cx + 2;
    }
}

void LayoutPopup(HWND hwnd, MENU *pm)
{
    RECTL r = LookWindowRect(hwnd);
    // y grows upwards, so rows are stacked downwards from the top. The three pixels left free
    // here, and the three at the bottom, are the 2 * POPUP_BORDER + 2 that PopupMeasure adds.
    LONG y = r.yTop - POPUP_BORDER - 1;
    for (MENUITEM &mi : pm->aItems) {
        LONG cy = ItemIsSeparator(mi) ? SEPARATOR_CY : FontHeight() + 5;
        mi.rcl = RECTL{POPUP_BORDER + 1, y - cy, r.xRight - POPUP_BORDER - 1, y};
        y -= cy;
    }
}

// Embossing is for disabled items off the highlight; on it, their text is drawn flat in the
// disabled colour.
void PaintItemText(HPS hps, const MENUITEM &mi, LONG x, bool fHilite)
{
    LONG yBase = LookCentredBaseline(mi.rcl.yBottom, mi.rcl.yTop);
    if (fHilite)
        LookText(hps, x, yBase, mi.strText, true, ItemIsEnabled(mi) ? SYSCLR_MENUHILITE : SYSCLR_DISABLEDTEXT);
    else if (ItemIsEnabled(mi))
        LookText(hps, x, yBase, mi.strText, true, SYSCLR_WINDOWTEXT);
    else
        PaintEmbossedText(hps, x, yBase, mi.strText, true);
}

void PaintBar(HPS hps, HWND hwnd, const MENU *pm)
{
    RECTL r = LookWindowRect(hwnd);
    GpiFillBox(hps, r.xLeft, r.yBottom, r.xRight, r.yTop, SYSCLR_MENU);
    GpiFillBox(hps, r.xLeft, r.yBottom, r.xRight, r.yBottom + 1, SYSCLR_BUTTONDARK);
    bool fFirstButton = true;
    for (LONG i = 0; i < (LONG)pm->aItems.size(); i++) {
        const MENUITEM &mi = pm->aItems[(size_t)i];
        bool fHilite = pm->fMenuMode && i == pm->iSel;
        if (ItemIsButton(mi)) {
            // The first button in the list is also the leftmost, as LayoutBar keeps template
            // order, so the separator line stands before the whole group.
            if (fFirstButton) PaintEtchedVert(hps, mi.rcl.xLeft - BUTTON_GAP, 2, r.yTop - 2);
            fFirstButton = false;
            PaintButtonFace(hps, mi.rcl, fHilite);
            // The text of a pressed button moves one pixel right and down with the face. The shift
            // is made on a copy of the item, because its rectangle also serves hit testing.
            LONG d = fHilite ? 1 : 0;
            MENUITEM miText = mi;
            miText.rcl.yBottom -= d;
            miText.rcl.yTop -= d;
            // No highlight colour is asked for here: the pressed face already shows the selection.
            PaintItemText(hps, miText, mi.rcl.xLeft + BUTTON_PAD + d, false);
            continue;
        }
        if (ItemIsSeparator(mi)) continue;
        if (fHilite) GpiFillBox(hps, mi.rcl.xLeft, mi.rcl.yBottom, mi.rcl.xRight, mi.rcl.yTop, SYSCLR_MENUHILITEBGND);
        PaintItemText(hps, mi, mi.rcl.xLeft + BAR_PAD, fHilite);
    }
}

// The system menu button: the frame's icon on a button face, or, without
// an icon, the classic bar. The icon stays off the dark edges of the bevel
// (two pixels at the right and the bottom, one at the left and the top,
// where the inner edge has the face's colour); pressed, it moves down-right.
void PaintSysMenu(HPS hps, HWND hwnd, const MENU *pm)
{
    RECTL r = LookWindowRect(hwnd);
    PaintButtonFace(hps, r, pm->fMenuMode);
    LONG d = pm->fMenuMode ? 1 : 0;
    // For a button 20 x 20 this is 1, 2, 18, 19, a field of 17 x 17; pressed, it becomes 2, 1, 19,
    // 18.
    RECTL rf = {r.xLeft + 1 + d, r.yBottom + 2 - d, r.xRight - 2 + d, r.yTop - 1 - d};
    // PaintPickImage falls back to the smallest image, so null means that the icon has no usable
    // image, not that all are too large.
    if (pm->pIcon && PaintPickImage(pm->pIcon, rf.xRight - rf.xLeft, rf.yTop - rf.yBottom)) {
        PaintIcon(hps, pm->pIcon, rf);
        return;
    }
    RECTL ri = {r.xLeft + 1 + d, r.yBottom + 1 - d, r.xRight - 1 + d, r.yTop - 1 - d};
    LONG xMid = (ri.xLeft + ri.xRight) / 2, yMid = (ri.yBottom + ri.yTop) / 2;
    // The black box is the bar's shadow, one pixel right and down. It must be painted first, as
    // the bar of 11 x 4 covers most of it.
    GpiFillBox(hps, xMid - 5, yMid - 2, xMid + 6, yMid + 2, CLR_BLACK);
    GpiFillBox(hps, xMid - 6, yMid - 1, xMid + 5, yMid + 3, SYSCLR_BUTTONLIGHT);
    GpiFrameRect(hps, RECTL{xMid - 6, yMid - 1, xMid + 5, yMid + 3}, SYSCLR_BUTTONLIGHT, CLR_BLACK);
}

void PaintPopup(HPS hps, HWND hwnd, const MENU *pm)
{
    RECTL r = LookWindowRect(hwnd);
    GpiFillBox(hps, r.xLeft, r.yBottom, r.xRight, r.yTop, SYSCLR_MENU);
    GpiFrameRect(hps, r, SYSCLR_BUTTONLIGHT, CLR_BLACK);
    GpiFrameRect(hps, RECTL{r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1}, SYSCLR_BUTTONMIDDLE,
                 SYSCLR_BUTTONDARK);
    for (LONG i = 0; i < (LONG)pm->aItems.size(); i++) {
        const MENUITEM &mi = pm->aItems[(size_t)i];
        if (ItemIsSeparator(mi)) {
            PaintEtchedHorz(hps, mi.rcl.xLeft + 2, mi.rcl.xRight - 2, (mi.rcl.yBottom + mi.rcl.yTop) / 2);
            continue;
        }
        // Menu mode is kept in the bar's record, so a submenu's highlight follows iSel alone.
        bool fHilite = i == pm->iSel;
        if (fHilite) GpiFillBox(hps, mi.rcl.xLeft, mi.rcl.yBottom, mi.rcl.xRight, mi.rcl.yTop, SYSCLR_MENUHILITEBGND);
        PaintItemText(hps, mi, mi.rcl.xLeft + POPUP_LEFT, fHilite);
    }
}

// The creation data depends on the style: a system menu gets a pointer to the FCF_ flags, which
// decide whether Minimize is enabled, while an action bar or a submenu gets its MENUTEMPLATE. The
// record made here belongs to the window until WM_DESTROY deletes it. The FALSE returned lets the
// creation go on.
MRESULT OnCreate(HWND hwnd, MPARAM mp1)
{
    MENU *pm = new MENU();
    pm->flStyle = WinQueryWindowStyle(hwnd) & (MS_ACTIONBAR | MS_SYSMENU);
    if (pm->flStyle & MS_SYSMENU) {
        ULONG fl = mp1 ? *static_cast<const ULONG *>(mp1) : 0;
        Load(pm, SysMenuBar(fl & (FCF_MINBUTTON | FCF_HIDEBUTTON)));
    } else {
        Load(pm, static_cast<const MENUTEMPLATE *>(mp1));
    }
    WinSetWindowPtr(hwnd, QWL_USER, pm);
    MenuLayout(hwnd, pm);
    return MRFROMLONG(FALSE);
}

}  // namespace

// Gives null until OnCreate has stored the record and again once WM_DESTROY has cleared it. The
// cast is unchecked, so hwnd must be a WC_MENU window.
MENU *MenuData(HWND hwnd) { return static_cast<MENU *>(WinQueryWindowPtr(hwnd, QWL_USER)); }

bool MenuIsBar(const MENU *pm) { return pm->flStyle & (MS_ACTIONBAR | MS_SYSMENU); }

bool ItemIsSeparator(const MENUITEM &mi) { return mi.afStyle & MIS_SEPARATOR; }
// A separator counts as not enabled whatever its attributes, which also keeps Choose from posting
// a command for one.
bool ItemIsEnabled(const MENUITEM &mi) { return !(mi.afAttribute & MIA_DISABLED) && !ItemIsSeparator(mi); }
bool ItemIsButton(const MENUITEM &mi) { return mi.afStyle & MIS_BUTTONSEPARATOR; }

// 0 means no letter; FindMnemonic skips such items.
CHAR ItemMnemonic(const MENUITEM &mi) { return ItemIsSeparator(mi) ? 0 : FontMnemonic(mi.strText.c_str()); }

// With a font height of 16, three text items and a separator need 3 * 21 + 7 + 6 = 76 in height,
// and a widest text of 50 needs 50 + 14 + 18 + 4 + 2 = 88 in width. A null template gives 60 x 6.
void PopupMeasure(const MENUTEMPLATE *pmt, LONG *pcx, LONG *pcy)
{
    LONG cxText = 0, cy = 2 * POPUP_BORDER + 2;
    for (ULONG i = 0; pmt && i < pmt->cItems; i++) {
        const MENUITEMDEF &mid = pmt->aItems[i];
        cy += ItemHeight(mid);
        if (mid.pszText && !(mid.afStyle & MIS_SEPARATOR)) {
            std::string str = mid.pszText;
            cxText = std::max(cxText, PaintTextWidth(str, true));
        }
    }
    *pcx = std::max(POPUP_MIN_CX, cxText + POPUP_LEFT + POPUP_RIGHT + 2 * POPUP_BORDER + 2);
    *pcy = cy;
}

// Painting and hit testing both use the rectangles set here, so this must run again after each
// change of size. The item of a system menu fills its whole window.
void MenuLayout(HWND hwnd, MENU *pm)
{
    if (pm->flStyle & MS_SYSMENU) {
        for (MENUITEM &mi : pm->aItems)
            mi.rcl = LookWindowRect(hwnd);
    } else if (pm->flStyle & MS_ACTIONBAR) {
        LayoutBar(hwnd, pm);
    } else {
        LayoutPopup(hwnd, pm);
    }
}

void MenuPaint(HWND hwnd, MENU *pm)
{
    RECTL rcl;
    // The begin and end calls must pair up: they validate the window, which would otherwise keep
    // getting WM_PAINT. The whole menu is painted, whatever rcl holds.
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rcl);
    if (pm->flStyle & MS_SYSMENU)
        PaintSysMenu(hps, hwnd, pm);
    else if (pm->flStyle & MS_ACTIONBAR)
        PaintBar(hps, hwnd, pm);
    else
        PaintPopup(hps, hwnd, pm);
    WinEndPaint(hps);
}

void MenuInvalidateItem(HWND hwnd, const MENU *pm, LONG i)
{
    // Select passes the old and the new selection unchecked, and either may be -1.
    if (i < 0 || i >= (LONG)pm->aItems.size()) return;
    RECTL rcl = pm->aItems[(size_t)i].rcl;
    WinInvalidateRect(hwnd, &rcl, FALSE);
}

// The left and bottom edges belong to an item and the right and top ones do not, so where two
// items meet at x = 46 only the second is hit. Separators are found too; callers must sort them
// out.
LONG MenuItemAt(const MENU *pm, POINTL ptl)
{
    for (LONG i = 0; i < (LONG)pm->aItems.size(); i++) {
        const RECTL &r = pm->aItems[(size_t)i].rcl;
        if (ptl.x >= r.xLeft && ptl.x < r.xRight && ptl.y >= r.yBottom && ptl.y < r.yTop) return i;
    }
    return -1;
}

MRESULT MenuWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CREATE) return OnCreate(hwnd, mp1);
    MENU *pm = MenuData(hwnd);
    // Messages can arrive before WM_CREATE and after WM_DESTROY, when there is no record.
    if (!pm) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
        case WM_DESTROY:
            // The submenu must go while the bar's record still exists. The window pointer is then
            // cleared before the delete, so that a later message finds null and not freed memory.
            if (MenuIsBar(pm)) BarDestroyed(hwnd, pm);
            WinSetWindowPtr(hwnd, QWL_USER, nullptr);
            delete pm;
            return 0;
        case WM_SIZE:
            MenuLayout(hwnd, pm);
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_PAINT:
            MenuPaint(hwnd, pm);
            return 0;
    }
    if (!MenuIsBar(pm)) {
        // A submenu is driven by its bar, which holds the capture.
        if (msg == WM_BUTTON1DOWN || msg == WM_BUTTON1UP || msg == WM_MOUSEMOVE) return MRFROMLONG(TRUE);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    switch (msg) {
        case WM_BUTTON1DOWN:
        case WM_BUTTON1UP:
        case WM_MOUSEMOVE:
            return BarMouse(hwnd, pm, msg, mp1);
        case WM_CHAR:
            if (pm->fMenuMode) return BarChar(hwnd, pm, mp1, mp2);
            break;
        case WM_SETFOCUS:
            // A zero in mp2 says that the focus is being lost; gaining it needs no work, since
            // Enter has set up menu mode.
            if (!SHORT1FROMMP(mp2)) BarLostFocus(hwnd, pm);
            return 0;
        case MM_ENTER:
            return MRFROMLONG(BarEnter(hwnd, pm));
        case MM_MNEMONIC:
            return MRFROMLONG(BarMnemonic(hwnd, pm, (CHAR)SHORT1FROMMP(mp1)));
        case MM_OPEN:
            return MRFROMLONG(BarOpenFirst(hwnd, pm));
        case MM_CANCEL:
            if (pm->fMenuMode) BarExit(hwnd, pm);
            return MRFROMLONG(TRUE);
        case MM_SETICON:
            // Only the pointer is kept, so the icon must stay valid until another is set or the
            // menu is destroyed.
            pm->pIcon = static_cast<const ICONTEMPLATE *>(mp1);
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace plat

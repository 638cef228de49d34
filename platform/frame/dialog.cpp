// SPDX-License-Identifier: GPL-3.0-or-later
// Dialogs: a frame window built from a dialog template, whose messages go
// to the dialog procedure; the modal loop; the default dialog processing.
//
// Dialog units: x pixels = du * letter width / 4, the letter width being the
// mean advance of the 52 Latin letters rounded up; y pixels = du * line
// height / 8. A template's size is that of the dialog's inside, below the
// title bar and within the border, and its items stand in that inside; the
// border and the title bar are added around it. Items are made in template
// order, each above the ones before, as the program places its main
// window's controls: a later group box draws its caption over the item
// below it, and the Tab order is the template order.
#include <algorithm>
#include <cstring>

#include "platform/frame/frame.h"
#include "platform/pm/services.h"
#include "platform/text/font.h"

namespace plat {

namespace {

LONG LetterWidth()
{
    static const LONG cx = [] {
        static const char szLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        return (FontTextWidth(szLetters, 52, false) + 51) / 52;
    }();
    return cx;
}

LONG DuX(LONG du) { return du * LetterWidth() / 4; }
LONG DuY(LONG du) { return du * FontHeight() / 8; }

bool DialogChar(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    USHORT fs = SHORT1FROMMP(mp1);
    CHAR ch = (CHAR)SHORT1FROMMP(mp2);
    USHORT vk = (fs & KC_VIRTUALKEY) ? SHORT2FROMMP(mp2) : 0;
    bool fAlt = fs & KC_ALT, fCtrl = fs & KC_CTRL;
    if (fs & KC_KEYUP) return false;
    if ((vk == VK_ENTER || vk == VK_NEWLINE) && !fAlt && !fCtrl) {
        // The focused push button, else the default one.
        HWND hwndFocus = WinQueryFocus(HWND_DESKTOP);
        HWND hwndButton = (WinQueryWindow(hwndFocus, QW_PARENT) == hwnd && NavIsPushButton(hwndFocus))
                              ? hwndFocus
                              : NavDefaultButton(hwnd);
        if (hwndButton) WinSendMsg(hwndButton, BM_CLICK, MPVOID, MPVOID);
        return true;
    }
    if (vk == VK_ESC && !fAlt && !fCtrl) {
        WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return true;
    }
    if ((vk == VK_TAB || vk == VK_BACKTAB) && !fAlt && !fCtrl) return NavTab(hwnd, vk == VK_BACKTAB);
    if (vk == VK_SPACE && fAlt) return WinSendMsg(WinWindowFromID(hwnd, FID_SYSMENU), MM_OPEN, MPVOID, MPVOID);
    if (FrameCloseKey(hwnd, vk, fAlt, fCtrl)) return true;
    if ((fs & KC_CHAR) && !vk && ch && !fCtrl) return NavMnemonic(hwnd, ch);
    return false;
}

HWND OwnerFrame(HWND hwndDlg)
{
    HWND hwndOwner = WinQueryWindow(hwndDlg, QW_OWNER);
    HWND hwndTop = hwndOwner ? FrameTopLevel(hwndOwner) : 0;
    return hwndTop == hwndDlg ? 0 : hwndTop;
}

}  // namespace

}  // namespace plat

using namespace plat;

// The template comes from the program's own resources whatever hmod says.
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE, ULONG idDlg, PVOID pCreateParams)
{
    const DLGTEMPLATE *pdt = static_cast<const DLGTEMPLATE *>(FindResource(RT_DIALOG, (USHORT)idDlg));
    if (!pdt || (pdt->dlg.pszClass && strcmp(pdt->dlg.pszClass, WC_FRAME) != 0)) return 0;
    const DLGITEMDEF &d = pdt->dlg;
    ULONG fl = d.pCtlData ? *static_cast<const ULONG *>(d.pCtlData) : 0;
    LONG b = FrameBorder(d.flStyle);
    LONG cx = DuX(d.cx) + 2 * b;
    LONG cy = DuY(d.cy) + 2 * b + (FrameHasTitleRow(fl) ? FrameTitleHeight() : 0);
    LONG x = DuX(d.x), y = DuY(d.y);
    if (hwndParent == HWND_DESKTOP) {
        // The whole dialog stays on the screen.
        RECTL rclDesk;
        WinQueryWindowRect(HWND_DESKTOP, &rclDesk);
        x = std::max<LONG>(0, std::min(x, rclDesk.xRight - cx));
        y = std::max<LONG>(0, std::min(y, rclDesk.yTop - cy));
    }
    HWND hwnd = WinCreateWindow(hwndParent, WC_FRAME, d.pszText, d.flStyle & ~WS_VISIBLE, x, y, cx, cy, hwndOwner,
                                HWND_TOP, d.id, &fl, nullptr);
    if (!FrameFromHwnd(hwnd)) return 0;
    std::vector<HWND> ahwnd;
    for (ULONG i = 0; i < pdt->cItems; i++) {
        const DLGITEMDEF &it = pdt->aItems[i];
        LONG xi = DuX(it.x), yi = DuY(it.y);
        ahwnd.push_back(WinCreateWindow(hwnd, it.pszClass, it.pszText, it.flStyle, b + xi, b + yi,
                                        DuX(it.x + it.cx) - xi, DuY(it.y + it.cy) - yi, hwnd, HWND_TOP, it.id,
                                        const_cast<void *>(it.pCtlData), nullptr));
    }
    FRAME *pf = FrameFromHwnd(hwnd);
    if (!pf) return 0;
    pf->pfnDlg = pfnDlgProc ? pfnDlgProc : WinDefDlgProc;
    pf->hwndFocusBefore = WinQueryFocus(HWND_DESKTOP);
    HWND hwndFocus = pdt->iItemFocus < ahwnd.size() ? ahwnd[pdt->iItemFocus] : NavFirstTabStop(hwnd);
    bool fFocusSet = WinSendMsg(hwnd, WM_INITDLG, MPFROMLONG(hwndFocus), MPFROMP(pCreateParams)) != 0;
    if (!FrameFromHwnd(hwnd)) return 0;
    if (!fFocusSet && hwndFocus) WinSetFocus(HWND_DESKTOP, hwndFocus);
    if (d.flStyle & WS_VISIBLE) WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
    return hwnd;
}

// The owner's frame takes no input meanwhile; every other message of the
// thread goes on being dispatched. A WM_QUIT ends the dialog and is put
// back for the loop outside.
ULONG WinProcessDlg(HWND hwndDlg)
{
    FRAME *pf = FrameFromHwnd(hwndDlg);
    if (!pf || !pf->pfnDlg || pf->pfModalDone) return DID_ERROR;
    bool fDone = false;
    ULONG ulResult = DID_CANCEL;
    pf->pfModalDone = &fDone;
    pf->pulModalResult = &ulResult;
    HWND hwndFocusBefore = pf->hwndFocusBefore;
    HWND hwndOwner = OwnerFrame(hwndDlg);
    bool fDisabled = hwndOwner && WinIsWindowEnabled(hwndOwner);
    if (fDisabled) WinEnableWindow(hwndOwner, FALSE);
    WinSetWindowPos(hwndDlg, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
    if (!IsInside(hwndDlg, WinQueryFocus(HWND_DESKTOP)))
        if (HWND h = NavFirstTabStop(hwndDlg)) WinSetFocus(HWND_DESKTOP, h);
    bool fQuit = false;
    QMSG qmsg;
    while (!fDone) {
        if (!WinGetMsg(0, &qmsg, NULLHANDLE, 0, 0)) {
            fQuit = true;
            break;
        }
        WinDispatchMsg(0, &qmsg);
    }
    if (FRAME *p = FrameFromHwnd(hwndDlg)) {
        p->pfModalDone = nullptr;
        p->pulModalResult = nullptr;
        if (fQuit) WinDismissDlg(hwndDlg, DID_CANCEL);
    }
    if (fQuit) {
        ulResult = DID_CANCEL;
        WinPostMsg(NULLHANDLE, WM_QUIT, MPVOID, MPVOID);
    }
    if (fDisabled && WinIsWindow(0, hwndOwner)) {
        WinEnableWindow(hwndOwner, TRUE);
        HWND hwndActive = WinQueryActiveWindow(HWND_DESKTOP);
        if (!hwndActive || hwndActive == hwndDlg) WinSetActiveWindow(HWND_DESKTOP, hwndOwner);
    }
    if (WinIsWindow(0, hwndFocusBefore) && WinIsWindowVisible(hwndFocusBefore))
        WinSetFocus(HWND_DESKTOP, hwndFocusBefore);
    return ulResult;
}

BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult)
{
    FRAME *pf = FrameFromHwnd(hwndDlg);
    if (!pf) return FALSE;
    if (pf->pfModalDone) {
        *pf->pfModalDone = true;
        *pf->pulModalResult = usResult;
    }
    bool fActive = WinQueryActiveWindow(HWND_DESKTOP) == hwndDlg;
    WinShowWindow(hwndDlg, FALSE);
    if (HWND hwndOwner = OwnerFrame(hwndDlg); fActive && hwndOwner) WinSetActiveWindow(HWND_DESKTOP, hwndOwner);
    return TRUE;
}

MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
        case WM_INITDLG:
            return MRFROMLONG(FALSE);
        case WM_COMMAND:
            WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1));
            return 0;
        case WM_CLOSE:
            WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
            return 0;
        // A dialog has no client: its items' notifications end here.
        case WM_CONTROL:
        case WM_HSCROLL:
        case WM_VSCROLL:
            return 0;
        case WM_CHAR:
            return MRFROMLONG(DialogChar(hwndDlg, mp1, mp2) ? TRUE : FALSE);
    }
    return FrameDefault(hwndDlg, msg, mp1, mp2);
}

HWND WinWindowFromIDDlg(HWND hwndDlg, ULONG id) { return WinWindowFromID(hwndDlg, id); }

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText)
{
    HWND hwnd = WinWindowFromID(hwndDlg, idItem);
    return hwnd ? WinSetWindowText(hwnd, pszText) : FALSE;
}

ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer)
{
    HWND hwnd = WinWindowFromID(hwndDlg, idItem);
    if (!hwnd) {
        if (pchBuffer && cchBufferMax > 0) pchBuffer[0] = 0;
        return 0;
    }
    return (ULONG)WinQueryWindowText(hwnd, cchBufferMax, pchBuffer);
}

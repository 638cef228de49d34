// SPDX-License-Identifier: GPL-3.0-or-later
// WC_FRAME: the frame window's standard processing. It lays out the frame
// controls and the client, paints the border and clears the client on its
// behalf, passes notifications and the close request on to the client, and
// handles the frame's keyboard interface (menu bar, Tab, mnemonics).
#include "platform/frame/frame.h"

#include <map>
#include <mutex>

#include "platform/frame/framedraw.h"
#include "platform/pm/services.h"

namespace plat {

namespace {

// Never destroyed: windows that outlive main keep their records to the end.
std::mutex &g_mtxFrames = *new std::mutex;
std::map<HWND, FRAME *> &g_mapFrames = *new std::map<HWND, FRAME *>;

void Remember(HWND hwnd, FRAME *pf)
{
    std::lock_guard<std::mutex> lock(g_mtxFrames);
    g_mapFrames[hwnd] = pf;
}

void Forget(HWND hwnd)
{
    FRAME *pf = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mtxFrames);
        auto it = g_mapFrames.find(hwnd);
        if (it == g_mapFrames.end()) return;
        pf = it->second;
        g_mapFrames.erase(it);
    }
    // A dialog destroyed inside its modal loop ends the loop.
    if (pf->pfModalDone) *pf->pfModalDone = true;
    delete pf;
}

MRESULT OnCreate(HWND hwnd, MPARAM mp1)
{
    FRAME *pf = new FRAME();
    pf->flCreate = mp1 ? *static_cast<const ULONG *>(mp1) : 0;
    Remember(hwnd, pf);
    ULONG fl = pf->flCreate;
    if (fl & FCF_TITLEBAR)
        WinCreateWindow(hwnd, WC_TITLEBAR, LookWindowText(hwnd).c_str(), WS_VISIBLE, 0, 0, 0, 0, hwnd, HWND_TOP,
                        FID_TITLEBAR, nullptr, nullptr);
    if (fl & FCF_SYSMENU)
        WinCreateWindow(hwnd, WC_MENU, "", WS_VISIBLE | MS_SYSMENU, 0, 0, 0, 0, hwnd, HWND_TOP, FID_SYSMENU,
                        &pf->flCreate, nullptr);
    if (fl & (FCF_MINBUTTON | FCF_HIDEBUTTON))
        WinCreateWindow(hwnd, WC_MINMAX, "", WS_VISIBLE, 0, 0, 0, 0, hwnd, HWND_TOP, FID_MINMAX, &pf->flCreate,
                        nullptr);
    FrameLayout(hwnd);
    return MRFROMLONG(FALSE);
}

void PaintBorder(HPS hps, HWND hwnd)
{
    RECTL r = LookWindowRect(hwnd);
    ULONG fl = WinQueryWindowStyle(hwnd);
    GpiFillBox(hps, r.xLeft, r.yBottom, r.xRight, r.yTop, SYSCLR_WINDOW);
    if (fl & FS_DLGBORDER) {
        GpiFrameRect(hps, r, CLR_BLACK, CLR_BLACK);
        RECTL r1 = {r.xLeft + 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1};
        GpiFrameRect(hps, r1, SYSCLR_BUTTONLIGHT, SYSCLR_BUTTONDARK);
        RECTL r3 = {r.xLeft + 3, r.yBottom + 3, r.xRight - 3, r.yTop - 3};
        GpiFrameRect(hps, r3, SYSCLR_BUTTONDARK, SYSCLR_BUTTONLIGHT);
    } else if (fl & FS_BORDER) {
        GpiFrameRect(hps, r, CLR_BLACK, CLR_BLACK);
    }
}

// The part of the update area over the client is cleared through the
// client's own presentation space when the client asks for it: that space
// is not clipped by the transparent group boxes above the client.
void EraseClient(HWND hwnd, const RECTL &rclUpdate)
{
    HWND hwndClient = WinWindowFromID(hwnd, FID_CLIENT);
    RECTL rclPos;
    if (!hwndClient || !WinIsWindowVisible(hwndClient) || !WinQueryWindowPos(hwndClient, &rclPos)) return;
    RECTL rcl;
    if (!WinIntersectRect(0, &rcl, const_cast<PRECTL>(&rclUpdate), &rclPos)) return;
    rcl = RECTL{rcl.xLeft - rclPos.xLeft, rcl.yBottom - rclPos.yBottom, rcl.xRight - rclPos.xLeft,
                rcl.yTop - rclPos.yBottom};
    HPS hps = WinGetPS(hwndClient);
    if (WinSendMsg(hwndClient, WM_ERASEBACKGROUND, MPFROMLONG(hps), MPFROMP(&rcl)))
        WinFillRect(hps, &rcl, SYSCLR_WINDOW);
    WinReleasePS(hps);
}

void OnPaint(HWND hwnd)
{
    RECTL rcl;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rcl);
    PaintBorder(hps, hwnd);
    EraseClient(hwnd, rcl);
    WinEndPaint(hps);
}

void OnActivate(HWND hwnd, bool fActive)
{
    WinInvalidateRect(WinWindowFromID(hwnd, FID_TITLEBAR), nullptr, FALSE);
    FRAME *pf = FrameFromHwnd(hwnd);
    if (!pf) return;
    if (fActive) {
        HWND h = pf->hwndFocusSave;
        pf->hwndFocusSave = 0;
        if (h && IsInside(hwnd, h) && WinIsWindowVisible(h) && !IsInside(hwnd, WinQueryFocus(HWND_DESKTOP)))
            WinSetFocus(HWND_DESKTOP, h);
        return;
    }
    WinSendMsg(WinWindowFromID(hwnd, FID_MENU), MM_CANCEL, MPVOID, MPVOID);
    WinSendMsg(WinWindowFromID(hwnd, FID_SYSMENU), MM_CANCEL, MPVOID, MPVOID);
    if (FRAME *p = FrameFromHwnd(hwnd)) {
        HWND hwndFocus = WinQueryFocus(HWND_DESKTOP);
        if (IsInside(hwnd, hwndFocus) && hwndFocus != hwnd) p->hwndFocusSave = hwndFocus;
    }
}

// A client that hands a notification back to WinDefWindowProc sends it to
// its owner, the frame, again: that echo is dropped.
MRESULT ForwardToClient(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    FRAME *pf = FrameFromHwnd(hwnd);
    HWND hwndClient = WinWindowFromID(hwnd, FID_CLIENT);
    if (!pf || !hwndClient) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    for (const FRAME::FORWARD &f : pf->aForwarding)
        if (f.msg == msg && f.mp1 == mp1 && f.mp2 == mp2) return 0;
    pf->aForwarding.push_back(FRAME::FORWARD{msg, mp1, mp2});
    MRESULT mr = WinSendMsg(hwndClient, msg, mp1, mp2);
    // The client may have destroyed the frame meanwhile.
    if (FRAME *p = FrameFromHwnd(hwnd)) {
        for (size_t i = p->aForwarding.size(); i-- > 0;) {
            const FRAME::FORWARD &f = p->aForwarding[i];
            if (f.msg == msg && f.mp1 == mp1 && f.mp2 == mp2) {
                p->aForwarding.erase(p->aForwarding.begin() + (long)i);
                break;
            }
        }
    }
    return mr;
}

bool OnChar(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    USHORT fs = SHORT1FROMMP(mp1);
    CHAR ch = (CHAR)SHORT1FROMMP(mp2);
    USHORT vk = (fs & KC_VIRTUALKEY) ? SHORT2FROMMP(mp2) : 0;
    HWND hwndMenu = WinWindowFromID(hwnd, FID_MENU);
    if (fs & KC_KEYUP) return vk == VK_ALT && WinSendMsg(hwndMenu, MM_ENTER, MPVOID, MPVOID);
    bool fAlt = fs & KC_ALT, fCtrl = fs & KC_CTRL;
    if (vk == VK_F10 && !fAlt && !fCtrl) return WinSendMsg(hwndMenu, MM_ENTER, MPVOID, MPVOID);
    if (vk == VK_SPACE && fAlt) return WinSendMsg(WinWindowFromID(hwnd, FID_SYSMENU), MM_OPEN, MPVOID, MPVOID);
    if (FrameCloseKey(hwnd, vk, fAlt, fCtrl)) return true;
    if ((vk == VK_TAB || vk == VK_BACKTAB) && !fAlt && !fCtrl) return NavTab(hwnd, vk == VK_BACKTAB);
    if ((fs & KC_CHAR) && fAlt && !fCtrl && !vk && ch) {
        if (WinSendMsg(hwndMenu, MM_MNEMONIC, MPFROMSHORT((BYTE)ch), MPVOID)) return true;
        return NavMnemonic(hwnd, ch);
    }
    return false;
}

}  // namespace

// Alt+F4 is the system menu's Close, for a frame that has one; with no window
// manager (the VNC display) it is the keyboard's only way to close.
bool FrameCloseKey(HWND hwnd, USHORT vk, bool fAlt, bool fCtrl)
{
    if (vk != VK_F1 + 3 || !fAlt || fCtrl || !WinWindowFromID(hwnd, FID_SYSMENU)) return false;
    WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
    return true;
}

FRAME *FrameFromHwnd(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(g_mtxFrames);
    auto it = g_mapFrames.find(hwnd);
    return it == g_mapFrames.end() ? nullptr : it->second;
}

HWND FrameTopLevel(HWND hwnd)
{
    for (HWND h = hwnd; h && h != HWND_DESKTOP; h = WinQueryWindow(h, QW_PARENT))
        if (WinQueryWindow(h, QW_PARENT) == HWND_DESKTOP) return h;
    return 0;
}

bool IsInside(HWND hwndRoot, HWND hwnd)
{
    for (HWND h = hwnd; h; h = WinQueryWindow(h, QW_PARENT))
        if (h == hwndRoot) return true;
    return false;
}

MRESULT FrameDefault(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
        case WM_CREATE:
            return OnCreate(hwnd, mp1);
        case WM_SIZE:
            FrameLayout(hwnd);
            return 0;
        case WM_PAINT:
            OnPaint(hwnd);
            return 0;
        case WM_ACTIVATE:
            OnActivate(hwnd, LONGFROMMP(mp1) != FALSE);
            return 0;
        case WM_SETTEXT: {
            WinSetWindowText(WinWindowFromID(hwnd, FID_TITLEBAR), static_cast<PCSZ>(mp1));
            FRAME *pf = FrameFromHwnd(hwnd);
            if (pf && pf->fMain) DisplaySetTitle(static_cast<PCSZ>(mp1));
            return 0;
        }
        case WM_COMMAND:
        case WM_CONTROL:
        case WM_HSCROLL:
            return ForwardToClient(hwnd, msg, mp1, mp2);
        case WM_SYSCOMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case SC_CLOSE:
                    WinPostMsg(hwnd, WM_CLOSE, MPVOID, MPVOID);
                    break;
                case SC_MINIMIZE:
                case SC_HIDE:
                    DisplayMinimize();
                    break;
            }
            return 0;
        case WM_CLOSE: {
            HWND hwndClient = WinWindowFromID(hwnd, FID_CLIENT);
            if (hwndClient) return WinSendMsg(hwndClient, WM_CLOSE, mp1, mp2);
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        }
        case WM_CHAR:
            if (OnChar(hwnd, mp1, mp2)) return MRFROMLONG(TRUE);
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A dialog's messages go to its dialog procedure, which hands what it does
// not handle to WinDefDlgProc; the record outlives the procedure's WM_DESTROY.
MRESULT FrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    FRAME *pf = FrameFromHwnd(hwnd);
    MRESULT mr = (pf && pf->pfnDlg) ? pf->pfnDlg(hwnd, msg, mp1, mp2) : FrameDefault(hwnd, msg, mp1, mp2);
    if (msg == WM_DESTROY) {
        Forget(hwnd);
        // An active window that goes hands activation to its owner's frame.
        HWND hwndOwner = FrameTopLevel(WinQueryWindow(hwnd, QW_OWNER));
        if (WinQueryActiveWindow(HWND_DESKTOP) == hwnd && hwndOwner && hwndOwner != hwnd)
            WinSetActiveWindow(HWND_DESKTOP, hwndOwner);
    }
    return mr;
}

}  // namespace plat

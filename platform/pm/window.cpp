// SPDX-License-Identifier: GPL-3.0-or-later
// The window table, the tree, and the calls that create, destroy, place and
// query windows.
#include "platform/pm/window.h"

#include "platform/gpi.h"

#include <algorithm>
#include <map>

#include "platform/pm/focus.h"
#include "platform/pm/queue.h"
#include "platform/pm/services.h"
#include "platform/pm/timer.h"

namespace plat {

namespace {

// Handles: generation << 12 | slot. Slot 1 is the desktop (handle 1);
// slots below 16 are never handed out, so HWND_TOP and friends never match.
constexpr ULONG SLOT_BITS = 12;
// Of the 4096 slots the first 16 are held back, so at most 4080 windows besides the desktop can
// exist at once.
constexpr ULONG SLOT_COUNT = 1u << SLOT_BITS;
constexpr ULONG SLOT_FIRST = 16;

// The generation counts stand beside the windows, not inside them, because a slot is emptied by
// assigning a fresh WND over it. A count kept in the WND would start again, and an old handle
// could then match a new window.
struct WNDTABLE {
    WND aWnd[SLOT_COUNT];
    ULONG aGeneration[SLOT_COUNT] = {};
    std::map<std::string, PFNWP> classes;
};

// Built on first use and never deleted, so pointers into it stay usable while the program's static
// objects are torn down. The construction is thread-safe by the language; the contents still need
// DesktopMutex.
WNDTABLE &Table()
{
    static WNDTABLE *pt = new WNDTABLE();
    return *pt;
}

// Returns a handle for the first free slot, or 0 when all are taken. It does not mark the slot as
// used: the caller must store the handle in the slot before it lets go of DesktopMutex. Slot 16
// first gives (1 << 12) | 16 = 0x1010, and after that window is destroyed 0x2010.
HWND AllocSlot()
{
    WNDTABLE &t = Table();
    for (ULONG i = SLOT_FIRST; i < SLOT_COUNT; i++) {
        if (t.aWnd[i].hwnd == 0) {
            ULONG gen = (t.aGeneration[i] + 1) & 0xFFFFF;
            // The count wraps after 20 bits. Generation 0 is skipped because the handle would then
            // be the bare slot number, a small value such as 16.
            if (gen == 0) gen = 1;
            t.aGeneration[i] = gen;
            return (gen << SLOT_BITS) | i;
        }
    }
    return 0;
}

// Takes the window out of its parent's list only. hwndParent stays, so Link can put the window
// back at another place.
void Unlink(WND *pwnd)
{
    WND *pParent = WndFromHandle(pwnd->hwndParent);
    if (!pParent) return;
    auto &v = pParent->aChildren;
    v.erase(std::remove(v.begin(), v.end(), pwnd->hwnd), v.end());
}

// Puts the window into its parent's z-order: at the top, the bottom, or
// just below hwndBehind.
void Link(WND *pwnd, HWND hwndBehind)
{
    WND *pParent = WndFromHandle(pwnd->hwndParent);
    if (!pParent) return;
    // The list runs from bottom to top: its front is the lowest child, its end the topmost.
    auto &v = pParent->aChildren;
    if (hwndBehind == HWND_BOTTOM) {
        v.insert(v.begin(), pwnd->hwnd);
        return;
    }
    // Inserting before hwndBehind puts the window just below it: {A, B, C} with B behind becomes
    // {A, new, B, C}. A handle that is no sibling counts as HWND_TOP.
    auto it = std::find(v.begin(), v.end(), hwndBehind);
    if (hwndBehind == HWND_TOP || it == v.end())
        v.push_back(pwnd->hwnd);
    else
        v.insert(it, pwnd->hwnd);
}

// Lists a parent before its children, the order in which WinDestroyWindow sends WM_DESTROY. It
// gathers handles, not pointers, so that each can be looked up again after window procedures have
// run.
void CollectSubtree(WND *pwnd, std::vector<HWND> &out)
{
    out.push_back(pwnd->hwnd);
    for (HWND h : pwnd->aChildren)
        if (WND *p = WndFromHandle(h)) CollectSubtree(p, out);
}

// Atomic because WndCall reads it after releasing DesktopMutex.
std::atomic<PFNWNDHOOK> g_pfnMsgHook{nullptr};

}  // namespace

std::atomic<ULONG> g_ulTreeGeneration{1};

void WndTreeChanged()
{
    FbLandPending();
    g_ulTreeGeneration.fetch_add(1, std::memory_order_release);
}

// The low 12 bits pick the slot, then the whole handle must match: 0x1010 fails once slot 16 is
// free or holds 0x2010. Handle 0 gives null, which ends the walks up the parents, as the desktop's
// parent is 0. The pointer is good only while DesktopMutex is held, since the slot can be emptied
// and reused.
WND *WndFromHandle(HWND hwnd)
{
    WNDTABLE &t = Table();
    ULONG slot = hwnd & (SLOT_COUNT - 1);
    if (hwnd == HWND_DESKTOP) return &t.aWnd[1];
    if (slot < SLOT_FIRST || t.aWnd[slot].hwnd != hwnd) return nullptr;
    return &t.aWnd[slot];
}

WND *WndDesktop() { return &Table().aWnd[1]; }

void WndInitDesktop()
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    WND *pd = WndDesktop();
    // The stored handle doubles as the mark that this has been done, so a second call changes
    // nothing.
    if (pd->hwnd) return;
    pd->hwnd = HWND_DESKTOP;
    pd->flStyle = WS_VISIBLE;
    pd->cx = DESKTOP_CX;
    pd->cy = DESKTOP_CY;
    pd->strClass = "desktop";
    for (LONG y = 0; y < DESKTOP_CY; y++)
        for (LONG x = 0; x < DESKTOP_CX; x++)
            FbPixel(x, y) = FbColorRgb(SYSCLR_BACKGROUND);
    FbMarkDirty(RECTL{0, 0, DESKTOP_CX, DESKTOP_CY});
}

// Adds up the offsets on the way to the desktop: a child at (10, 20) in a frame at (100, 50) gives
// (110, 70). Visibility plays no part.
POINTL WndDesktopOrigin(const WND *pwnd)
{
    POINTL ptl = {0, 0};
    for (const WND *p = pwnd; p && p->hwnd != HWND_DESKTOP; p = WndFromHandle(p->hwndParent)) {
        ptl.x += p->x;
        ptl.y += p->y;
    }
    return ptl;
}

// The walk must arrive at the desktop; a chain of parents that breaks off counts as not showing.
bool WndIsShowing(const WND *pwnd)
{
    for (const WND *p = pwnd; p; p = WndFromHandle(p->hwndParent)) {
        if (!(p->flStyle & WS_VISIBLE)) return false;
        if (p->hwnd == HWND_DESKTOP) return true;
    }
    return false;
}

bool WndIsEnabledTree(const WND *pwnd)
{
    for (const WND *p = pwnd; p; p = WndFromHandle(p->hwndParent))
        if (p->flStyle & WS_DISABLED) return false;
    return true;
}

// A direct child of the desktop gives itself. The desktop gives null, having no parent to stop at.
WND *WndTopLevel(WND *pwnd)
{
    WND *p = pwnd;
    while (p && p->hwndParent != HWND_DESKTOP)
        p = WndFromHandle(p->hwndParent);
    return p;
}

RECTL WndDesktopRect(const WND *pwnd, bool fClipToAncestors)
{
    if (!WndIsShowing(pwnd)) return RECTL{0, 0, 0, 0};
    POINTL o = WndDesktopOrigin(pwnd);
    RECTL rcl = {o.x, o.y, o.x + pwnd->cx, o.y + pwnd->cy};
    if (fClipToAncestors) {
        // The desktop is among the ancestors, so the result never reaches past the screen. Once an
        // intersection is empty it stays empty.
        for (const WND *p = WndFromHandle(pwnd->hwndParent); p; p = WndFromHandle(p->hwndParent)) {
            POINTL po = WndDesktopOrigin(p);
            rcl = RectIntersect(rcl, RECTL{po.x, po.y, po.x + p->cx, po.y + p->cy});
        }
    }
    return rcl;
}

// prcl is in window coordinates, null for the whole window. One bounding rectangle is kept, so
// marking 0..10 and then 90..100 on both axes leaves all of 0..100 to be painted.
void WndInvalidate(WND *pwnd, const RECTL *prcl, bool fChildren)
{
    if (!WndIsShowing(pwnd)) return;
    RECTL rclAll = {0, 0, pwnd->cx, pwnd->cy};
    RECTL rcl = prcl ? RectIntersect(*prcl, rclAll) : rclAll;
    if (RectEmpty(rcl)) return;
    pwnd->rclInvalid = RectEmpty(pwnd->rclInvalid) ? rcl : RectUnion(pwnd->rclInvalid, rcl);
    // This takes SyncMutex while the callers hold DesktopMutex. The order is therefore
    // DesktopMutex first; taking them the other way round could deadlock.
    if (pwnd->pmq) MqNotePaint(pwnd->pmq);
    if (!fChildren) return;
    // The window repaints its whole bounding rectangle, erasing under its
    // transparent children too, so they must repaint all of it as well.
    for (HWND h : pwnd->aChildren) {
        WND *pc = WndFromHandle(h);
        if (!pc) continue;
        // Moves the area into the child's coordinates: 0..50 in the parent is -30..20 for a child
        // at 30, which the call below clips to 0..20. A child the area misses ends there with an
        // empty rectangle.
        RECTL rc = RectOffset(pwnd->rclInvalid, -pc->x, -pc->y);
        WndInvalidate(pc, &rc, true);
    }
}

void WndInvalidateDesktopArea(const RECTL &rclDesktop)
{
    WND *pd = WndDesktop();
    WndInvalidate(pd, &rclDesktop, true);
}

// Copies the procedure's address under the lock and calls it after release. The mutex is
// recursive, so a caller that still holds it would keep it locked through the call; leave the
// locked scope first. An unknown window, or one without a procedure such as the desktop, gives 0.
MRESULT WndCall(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    PFNWP pfn;
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        WND *pwnd = WndFromHandle(hwnd);
        if (!pwnd || !pwnd->pfn) return 0;
        pfn = pwnd->pfn;
    }
    // Read once into a local, so that a hook cleared by another thread between the test and the
    // call does no harm.
    if (PFNWNDHOOK pfnHook = g_pfnMsgHook) pfnHook(hwnd, msg, mp1, mp2);
    return pfn(hwnd, msg, mp1, mp2);
}

void WndSetMsgHook(PFNWNDHOOK pfn) { g_pfnMsgHook = pfn; }

bool RectEmpty(const RECTL &r) { return r.xLeft >= r.xRight || r.yBottom >= r.yTop; }

RECTL RectIntersect(const RECTL &a, const RECTL &b)
{
    RECTL r = {std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom), std::min(a.xRight, b.xRight),
               std::min(a.yTop, b.yTop)};
    // Rectangles that do not meet would leave crossed edges here; they become the one zero
    // rectangle instead.
    if (RectEmpty(r)) return RECTL{0, 0, 0, 0};
    return r;
}

RECTL RectUnion(const RECTL &a, const RECTL &b)
{
    // An empty side is left out, or its zeros would stretch the result: {0, 0, 0, 0} joined with
    // 50..60 would become 0..60.
    if (RectEmpty(a)) return b;
    if (RectEmpty(b)) return a;
    return RECTL{std::min(a.xLeft, b.xLeft), std::min(a.yBottom, b.yBottom), std::max(a.xRight, b.xRight),
                 std::max(a.yTop, b.yTop)};
}

RECTL RectOffset(const RECTL &r, LONG dx, LONG dy)
{
    return RECTL{r.xLeft + dx, r.yBottom + dy, r.xRight + dx, r.yTop + dy};
}

void WndSetText(HWND hwnd, PCSZ psz)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    if (WND *pwnd = WndFromHandle(hwnd)) pwnd->strText = psz ? psz : "";
}

void WndSetTransparent(HWND hwnd, bool fTransparent)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    if (WND *pwnd = WndFromHandle(hwnd)) {
        pwnd->fTransparent = fTransparent;
        // Transparency decides whether the windows beneath are clipped, so prepared clipping no
        // longer holds. Nothing is marked for repainting here.
        WndTreeChanged();
    }
}

}  // namespace plat

using namespace plat;

BOOL WinRegisterClass(HAB, PCSZ pszClassName, PFNWP pfnWndProc, ULONG, ULONG)
{
    if (!pszClassName || !pfnWndProc) return FALSE;
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    // Registering a name again replaces the procedure for windows created later; existing windows
    // keep the one they copied at creation.
    Table().classes[pszClassName] = pfnWndProc;
    return TRUE;
}

// The window is in the table and the tree before WM_CREATE is sent, so its procedure can already
// use the handle and create children. A nonzero answer refuses the creation, and the window is
// destroyed again. The calling thread must have a queue, which becomes the window's.
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx, LONG cy,
                     HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData, PVOID pPresParams)
{
    MQ *pmq = MqCurrent();
    HWND hwnd;
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        WND *pParent = WndFromHandle(hwndParent);
        if (!pParent || !pszClass || !pmq) return 0;
        auto it = Table().classes.find(pszClass);
        if (it == Table().classes.end()) return 0;
        hwnd = AllocSlot();
        if (!hwnd) return 0;
        WND *pwnd = &Table().aWnd[hwnd & (SLOT_COUNT - 1)];
        *pwnd = WND();
        pwnd->hwnd = hwnd;
        pwnd->hwndParent = hwndParent;
        pwnd->hwndOwner = WndFromHandle(hwndOwner) ? hwndOwner : 0;
        pwnd->pfn = it->second;
        pwnd->strClass = pszClass;
        pwnd->strText = pszName ? pszName : "";
        pwnd->flStyle = flStyle;
        pwnd->id = (USHORT)id;
        pwnd->x = x;
        pwnd->y = y;
        pwnd->cx = cx < 0 ? 0 : cx;
        pwnd->cy = cy < 0 ? 0 : cy;
        pwnd->pmq = pmq;
        Link(pwnd, hwndInsertBehind);
        WndTreeChanged();
    }
    // Lives on this stack frame: a procedure must copy what it wants to keep beyond WM_CREATE.
    CREATESTRUCT cs = {pPresParams, pCtlData, id,      hwndInsertBehind, hwndOwner, cy,        cx,
                       y,           x,        flStyle, pszName,          pszClass,  hwndParent};
    if (WndCall(hwnd, WM_CREATE, MPFROMP(pCtlData), MPFROMP(&cs))) {
        WinDestroyWindow(hwnd);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    // Looked up again because the procedure ran without the lock and may have destroyed the
    // window.
    if (WND *pwnd = WndFromHandle(hwnd)) WndInvalidate(pwnd, nullptr, true);
    return hwnd;
}

// Works in two locked stages with the WM_DESTROY calls between them, so whatever the first stage
// found must be looked up again in the second.
BOOL WinDestroyWindow(HWND hwnd)
{
    std::vector<HWND> subtree;
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        WND *pwnd = WndFromHandle(hwnd);
        if (!pwnd || hwnd == HWND_DESKTOP) return FALSE;
        CollectSubtree(pwnd, subtree);
    }
    // WM_DESTROY reaches the window before its children, while all still exist.
    for (HWND h : subtree)
        WndCall(h, WM_DESTROY, 0, 0);
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    WND *pwnd = WndFromHandle(hwnd);
    if (!pwnd) return TRUE;
    // Measured while the window is still linked and has its size; a hidden window gives an empty
    // area, and nothing is repainted for it.
    RECTL rclGone = WndDesktopRect(pwnd, true);
    FocusForgetSubtree(hwnd);
    Unlink(pwnd);
    for (HWND h : subtree)
        if (WND *p = WndFromHandle(h)) {
            // The timers must go before the slot is emptied, as that loses the queue pointer.
            if (p->pmq) TimerForgetWindow(p->pmq, h);
            *p = WND();
        }
    WndTreeChanged();
    WndInvalidateDesktopArea(rclGone);
    return TRUE;
}

BOOL WinIsWindow(HAB, HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    return WndFromHandle(hwnd) != nullptr;
}

// Only the arguments whose flag is set are used, which lets WinShowWindow pass zeros for the rest.
// All changes are made under one lock, and messages and activation follow after its release.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl)
{
    LONG cxOld, cyOld;
    bool fSized = false;
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        WND *pwnd = WndFromHandle(hwnd);
        if (!pwnd || hwnd == HWND_DESKTOP) return FALSE;
        RECTL rclOld = WndDesktopRect(pwnd, true);
        cxOld = pwnd->cx;
        cyOld = pwnd->cy;
        if (fl & SWP_MOVE) {
            pwnd->x = x;
            pwnd->y = y;
        }
        if (fl & SWP_SIZE) {
            pwnd->cx = cx < 0 ? 0 : cx;
            pwnd->cy = cy < 0 ? 0 : cy;
            fSized = pwnd->cx != cxOld || pwnd->cy != cyOld;
        }
        if (fl & SWP_ZORDER) {
            // Without this the window would stand in its parent's list twice.
            Unlink(pwnd);
            Link(pwnd, hwndInsertBehind);
        }
        if (fl & SWP_SHOW) pwnd->flStyle |= WS_VISIBLE;
        if (fl & SWP_HIDE) pwnd->flStyle &= ~WS_VISIBLE;
        WndTreeChanged();
        RECTL rclNew = WndDesktopRect(pwnd, true);
        // What lay under the old place is repainted only if the visible rectangle changed or
        // vanished, or the z-order was touched. For a window just shown the old rectangle is
        // empty, so the call does nothing.
        if (RectEmpty(rclNew) || rclNew.xLeft != rclOld.xLeft || rclNew.yBottom != rclOld.yBottom ||
            rclNew.xRight != rclOld.xRight || rclNew.yTop != rclOld.yTop || (fl & SWP_ZORDER))
            WndInvalidateDesktopArea(rclOld);
        WndInvalidate(pwnd, nullptr, true);
        if (fl & SWP_HIDE) FocusForgetHidden(hwnd);
    }
    if (fSized) WndCall(hwnd, WM_SIZE, MPFROM2SHORT(cxOld, cyOld), MPFROM2SHORT(cx, cy));
    if (fl & SWP_ACTIVATE) WinSetActiveWindow(HWND_DESKTOP, hwnd);
    return TRUE;
}

BOOL WinShowWindow(HWND hwnd, BOOL fShow) { return WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, fShow ? SWP_SHOW : SWP_HIDE); }

BOOL WinIsWindowVisible(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    WND *pwnd = WndFromHandle(hwnd);
    return pwnd && WndIsShowing(pwnd);
}

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable)
{
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        WND *pwnd = WndFromHandle(hwnd);
        if (!pwnd) return FALSE;
        bool fWas = !(pwnd->flStyle & WS_DISABLED);
        // Already in the wanted state: success, with no repaint and no WM_ENABLE.
        if (fWas == (fEnable != 0)) return TRUE;
        if (fEnable)
            pwnd->flStyle &= ~WS_DISABLED;
        else
            pwnd->flStyle |= WS_DISABLED;
        WndInvalidate(pwnd, nullptr, true);
    }
    WndCall(hwnd, WM_ENABLE, MPFROMLONG(fEnable ? 1 : 0), 0);
    return TRUE;
}

// Looks at the window's own flag only; WndIsEnabledTree also asks the ancestors.
BOOL WinIsWindowEnabled(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    WND *pwnd = WndFromHandle(hwnd);
    return pwnd && !(pwnd->flStyle & WS_DISABLED);
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    WND *pwnd = WndFromHandle(hwnd);
    if (!pwnd || !prcl) return FALSE;
    *prcl = RECTL{0, 0, pwnd->cx, pwnd->cy};
    return TRUE;
}

// In the parent's coordinates, where WinQueryWindowRect starts at 0: a 30 by 40 window at (10, 20)
// gives {10, 20, 40, 60}.
BOOL WinQueryWindowPos(HWND hwnd, PRECTL prcl)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    WND *pwnd = WndFromHandle(hwnd);
    if (!pwnd || !prcl) return FALSE;
    *prcl = RECTL{pwnd->x, pwnd->y, pwnd->x + pwnd->cx, pwnd->y + pwnd->cy};
    return TRUE;
}

HWND WinQueryWindow(HWND hwnd, LONG lCode)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    WND *pwnd = WndFromHandle(hwnd);
    if (!pwnd) return 0;
    if (lCode == QW_PARENT) return pwnd->hwndParent;
    if (lCode == QW_OWNER) return pwnd->hwndOwner;
    if (lCode == QW_TOP) return pwnd->aChildren.empty() ? 0 : pwnd->aChildren.back();
    if (lCode == QW_BOTTOM) return pwnd->aChildren.empty() ? 0 : pwnd->aChildren.front();
    WND *pParent = WndFromHandle(pwnd->hwndParent);
    if (!pParent) return 0;
    auto &v = pParent->aChildren;
    auto it = std::find(v.begin(), v.end(), hwnd);
    if (it == v.end()) return 0;
    // Next means one lower in the z-order, previous one higher: in {A, B, C} the next of B is A
    // and the previous is C. Past either end the answer is 0.
    if (lCode == QW_NEXT) return it == v.begin() ? 0 : *(it - 1);
    if (lCode == QW_PREV) return (it + 1) == v.end() ? 0 : *(it + 1);
    return 0;
}

// Searches direct children only, from the bottom up, so of several with the same id the lowest is
// found.
HWND WinWindowFromID(HWND hwndParent, ULONG id)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    WND *pParent = WndFromHandle(hwndParent);
    if (!pParent) return 0;
    for (HWND h : pParent->aChildren)
        if (WND *p = WndFromHandle(h); p && p->id == id) return h;
    return 0;
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    WND *pwnd = WndFromHandle(hwnd);
    return (pwnd && index == QWS_ID) ? pwnd->id : 0;
}

ULONG WinQueryWindowULong(HWND hwnd, LONG index)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    WND *pwnd = WndFromHandle(hwnd);
    return (pwnd && index == QWL_STYLE) ? pwnd->flStyle : 0;
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    WND *pwnd = WndFromHandle(hwnd);
    if (!pwnd || index != QWL_STYLE) return FALSE;
    pwnd->flStyle = ul;
    // The style holds WS_VISIBLE, so clipping may change with it. No message is sent and nothing
    // is invalidated; a caller that wants a repaint must ask for it.
    WndTreeChanged();
    return TRUE;
}

ULONG WinQueryWindowStyle(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }

PVOID WinQueryWindowPtr(HWND hwnd, LONG index)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    WND *pwnd = WndFromHandle(hwnd);
    return (pwnd && index == QWL_USER) ? pwnd->pUser : nullptr;
}

// The table only stores the pointer and drops it when the slot is emptied; whoever set it must
// free what it points to.
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    WND *pwnd = WndFromHandle(hwnd);
    if (!pwnd || index != QWL_USER) return FALSE;
    pwnd->pUser = p;
    return TRUE;
}

BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL pptl, LONG cptl)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    WND *pFrom = WndFromHandle(hwndFrom);
    WND *pTo = WndFromHandle(hwndTo);
    if (!pFrom || !pTo || !pptl) return FALSE;
    // Both origins are taken on the desktop, so the windows need not be related. From origin (100,
    // 50) to (30, 20), the point (5, 5) becomes (75, 35).
    POINTL a = WndDesktopOrigin(pFrom), b = WndDesktopOrigin(pTo);
    for (LONG i = 0; i < cptl; i++) {
        pptl[i].x += a.x - b.x;
        pptl[i].y += a.y - b.y;
    }
    return TRUE;
}

// The text is stored before WM_SETTEXT goes out, so a procedure that queries it already gets the
// new one.
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText)
{
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        WND *pwnd = WndFromHandle(hwnd);
        if (!pwnd) return FALSE;
        pwnd->strText = pszText ? pszText : "";
    }
    WndCall(hwnd, WM_SETTEXT, MPFROMP(pszText), 0);
    return TRUE;
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    WND *pwnd = WndFromHandle(hwnd);
    if (!pchBuffer || cchBufferMax <= 0) return 0;
    pchBuffer[0] = 0;
    if (!pwnd) return 0;
    // One place is kept for the terminating zero: "Window" into a buffer of 5 gives "Wind" and
    // returns 4.
    LONG cch = std::min<LONG>((LONG)pwnd->strText.size(), cchBufferMax - 1);
    std::copy_n(pwnd->strText.data(), cch, pchBuffer);
    pchBuffer[cch] = 0;
    return cch;
}

// Leaves out the terminating zero, so a buffer for the whole text needs one more than this.
LONG WinQueryWindowTextLength(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    WND *pwnd = WndFromHandle(hwnd);
    return pwnd ? (LONG)pwnd->strText.size() : 0;
}

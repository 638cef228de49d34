// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gpi/ps.h"

#include <atomic>

#include "platform/fb/framebuffer.h"
#include "platform/gpi/pending.h"

#include "platform/pm/window.h"

namespace plat {

namespace {

// Hands out numbered drawing contexts for windows from a fixed table, and works out which desktop
// rectangles each may draw on. Allocation fills a slot and returns a handle made of slot number
// and generation. Preparing a context looks the handle up and recomputes its origin and clip list
// only when the window tree's generation differs from the one stored in the slot. Freeing clears
// the slot, so the old handle no longer matches.
constexpr ULONG PS_SLOT_BITS = 8;
constexpr ULONG PS_SLOTS = 1u << PS_SLOT_BITS;

struct PSTABLE {
    PS aPs[PS_SLOTS];
    ULONG aGeneration[PS_SLOTS] = {};
};

PSTABLE &Table()
{
    // Never deleted, so the table outlives static destructors that may still use a PS at exit.
    static PSTABLE *pt = new PSTABLE();
    return *pt;
}

PS *Lookup(HPS hps)
{
    ULONG slot = hps & (PS_SLOTS - 1);
    if (slot == 0) return nullptr;
    PS *p = &Table().aPs[slot];
    return p->hps == hps && hps ? p : nullptr;
}

// Cuts r out of each rectangle in a. What is left of one becomes up to four pieces: full-width
// strips above and below, then left and right pieces only as high as the overlap, so none overlap.
// Taking (4,4)-(6,6) from (0,0)-(10,10) leaves strips at y 6 to 10 and 0 to 4, and sides at x 0 to
// 4 and 6 to 10.
void Subtract(std::vector<RECTL> &a, const RECTL &r)
{
    if (RectEmpty(r)) return;
    std::vector<RECTL> out;
    out.reserve(a.size() + 4);
    for (const RECTL &c : a) {
        RECTL i = RectIntersect(c, r);
        if (RectEmpty(i)) {
            out.push_back(c);
            continue;
        }
        if (c.yTop > i.yTop) out.push_back(RECTL{c.xLeft, i.yTop, c.xRight, c.yTop});
        if (i.yBottom > c.yBottom) out.push_back(RECTL{c.xLeft, c.yBottom, c.xRight, i.yBottom});
        if (i.xLeft > c.xLeft) out.push_back(RECTL{c.xLeft, i.yBottom, i.xLeft, i.yTop});
        if (c.xRight > i.xRight) out.push_back(RECTL{i.xRight, i.yBottom, c.xRight, i.yTop});
    }
    a.swap(out);
}

bool Clips(const WND *p) { return p && (p->flStyle & WS_VISIBLE) && !p->fTransparent; }

}  // namespace

std::vector<RECTL> VisibleRegion(HWND hwnd)
{
    std::vector<RECTL> a;
    WND *pwnd = WndFromHandle(hwnd);
    if (!pwnd) return a;
    RECTL rcl = WndDesktopRect(pwnd, true);
    if (RectEmpty(rcl)) return a;
    a.push_back(rcl);
    for (HWND h : pwnd->aChildren)
        if (WND *pc = WndFromHandle(h); Clips(pc)) Subtract(a, WndDesktopRect(pc, true));
    // Every window above this one or above one of its ancestors covers it.
    for (WND *p = pwnd; p->hwnd != HWND_DESKTOP;) {
        WND *pParent = WndFromHandle(p->hwndParent);
        if (!pParent) break;
        bool fAbove = false;
        // Children are listed bottom to top, so only siblings after p cover it.
        for (HWND h : pParent->aChildren) {
            if (h == p->hwnd) {
                fAbove = true;
                continue;
            }
            if (fAbove)
                if (WND *ps = WndFromHandle(h); Clips(ps)) Subtract(a, WndDesktopRect(ps, true));
        }
        p = pParent;
    }
    return a;
}

HPS PsAlloc(HWND hwnd, const RECTL *prclPaint)
{
    PSTABLE &t = Table();
    for (ULONG i = 1; i < PS_SLOTS; i++) {
        if (t.aPs[i].hps) continue;
        // The generation has the 24 bits above the slot number: generation 2 in slot 3 gives
        // 0x203. Reusing a slot thus changes its handle.
        ULONG gen = (t.aGeneration[i] + 1) & 0xFFFFFF;
        if (gen == 0) gen = 1;
        t.aGeneration[i] = gen;
        PS &ps = t.aPs[i];
        ps = PS();
        ps.hps = (gen << PS_SLOT_BITS) | i;
        ps.hwnd = hwnd;
        if (prclPaint) {
            ps.fPaint = true;
            ps.rclPaint = *prclPaint;
        }
        return ps.hps;
    }
    // All 255 usable slots are taken.
    return 0;
}

bool PsFree(HPS hps)
{
    bool fLanded = GpiLandOwn();
    if (PS *p = Lookup(hps)) {
        *p = PS();
        PsNewEpoch();
    }
    return fLanded;
}

std::atomic<ULONG> g_ulPsEpoch{0};

PS *PsPrepare(HPS hps)
{
    PS *p = Lookup(hps);
    if (!p) return nullptr;
    WND *pwnd = WndFromHandle(p->hwnd);
    if (!pwnd) return nullptr;
    if (p->ulGeneration != g_ulTreeGeneration) {
        p->ulGeneration = g_ulTreeGeneration;
        p->ptlOrigin = WndDesktopOrigin(pwnd);
        p->aClip = VisibleRegion(p->hwnd);
        if (p->fPaint) {
            // rclPaint stays in window coordinates, so a moved window gets its paint area shifted
            // afresh.
            RECTL r = RectOffset(p->rclPaint, p->ptlOrigin.x, p->ptlOrigin.y);
            std::vector<RECTL> a;
            for (const RECTL &c : p->aClip)
                if (RECTL i = RectIntersect(c, r); !RectEmpty(i)) a.push_back(i);
            p->aClip.swap(a);
        }
        // Inside the desktop, so that a primitive clipped to them needs no other bound.
        std::vector<RECTL> a;
        p->rclClipBound = RECTL{0, 0, 0, 0};
        for (const RECTL &c : p->aClip)
            if (RECTL i = RectIntersect(c, RECTL{0, 0, DESKTOP_CX, DESKTOP_CY}); !RectEmpty(i)) {
                a.push_back(i);
                p->rclClipBound = RectUnion(p->rclClipBound, i);
            }
        p->aClip.swap(a);
    }
    return p;
}

}  // namespace plat

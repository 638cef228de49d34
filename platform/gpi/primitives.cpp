// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing primitives. Each lands whole under the desktop lock, so that
// two threads drawing at once give the pixels of one order or the other; a
// thread drawing alone queues its lines, boxes and pels without the lock
// (pending.h) and they land together. The clipping and the
// colour are worked out when they change, not per call; a primitive is cut
// into rectangles against the clipping and each written row by row, so that
// its cost is about what its pixels cost.
#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include "platform/gpi.h"
#include "platform/gpi/helpers.h"
#include "platform/gpi/pending.h"
#include "platform/gpi/ps.h"
#include "platform/pm/backend.h"
#include "platform/pm/window.h"
#include "platform/text/font.h"

namespace plat {

namespace {

inline bool Empty(const RECTL &r) { return r.xLeft >= r.xRight || r.yBottom >= r.yTop; }

inline RECTL Meet(const RECTL &a, const RECTL &b)
{
    return RECTL{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom), std::min(a.xRight, b.xRight),
                 std::min(a.yTop, b.yTop)};
}

inline bool Contains(const RECTL &a, const RECTL &b)
{
    return a.xLeft <= b.xLeft && a.yBottom <= b.yBottom && a.xRight >= b.xRight && a.yTop >= b.yTop;
}

inline void Grow(RECTL &rclDrawn, const RECTL &r)
{
    if (Empty(rclDrawn))
        rclDrawn = r;
    else
        rclDrawn = RECTL{std::min(rclDrawn.xLeft, r.xLeft), std::min(rclDrawn.yBottom, r.yBottom),
                         std::max(rclDrawn.xRight, r.xRight), std::max(rclDrawn.yTop, r.yTop)};
}

// The pixels [x0, x1) of a row with a mix: one loop per mix, overpaint a
// plain fill. The C library's 32-bit fill is the vector one at every
// optimisation level; below a few pixels the call costs more than the loop.
inline void FillRow(uint32_t *pul, LONG x0, LONG x1, uint32_t rgb, LONG lMix)
{
    static_assert(sizeof(wchar_t) == sizeof(uint32_t));
    uint32_t *p = pul + x0, *pEnd = pul + x1;
    if (lMix == FM_XOR)
        for (; p < pEnd; p++)
            *p ^= rgb;
    else if (lMix == FM_OR)
        for (; p < pEnd; p++)
            *p |= rgb;
    else if (x1 - x0 >= 16)
        wmemset((wchar_t *)p, (wchar_t)rgb, (size_t)(x1 - x0));
    else
        for (; p < pEnd; p++)
            *p = rgb;
}

// cPixels of one colour from pul on. Past a few rows the processor's string
// store is as fast as memset, where the C library's 32-bit fill is a
// little slower; below that the string store costs more to start.
inline void FillLong(uint32_t *pul, size_t cPixels, uint32_t rgb)
{
    if (cPixels < 16384) {
        wmemset((wchar_t *)pul, (wchar_t)rgb, cPixels);
        return;
    }
    asm volatile("rep stosl" : "+D"(pul), "+c"(cPixels) : "a"(rgb) : "memory");
}

// Every second pixel of a row from x0 up to x1, with a mix.
inline void DotRow(uint32_t *pul, LONG x0, LONG x1, uint32_t rgb, LONG lMix)
{
    if (lMix == FM_XOR)
        for (LONG x = x0; x < x1; x += 2)
            pul[x] ^= rgb;
    else if (lMix == FM_OR)
        for (LONG x = x0; x < x1; x += 2)
            pul[x] |= rgb;
    else
        for (LONG x = x0; x < x1; x += 2)
            pul[x] = rgb;
}

// A desktop rectangle (right and top excluded), cut by each clip rectangle
// once: they do not overlap, so an XOR inverts every pixel once. With
// fDots only the pixels whose x + y has the parity lParity.
[[gnu::always_inline]] inline void FillClipped(const RECTL &i, uint32_t rgb, LONG lMix, RECTL &rclDrawn, bool fDots,
                                               LONG lParity)
{
    Grow(rclDrawn, i);
    uint32_t *pul = FbRow(i.yTop - 1);
    // Whole rows lie one after the other: one fill.
    if (!fDots && lMix == FM_OVERPAINT && i.xLeft == 0 && i.xRight == DESKTOP_CX) {
        FillLong(pul, (size_t)(i.yTop - i.yBottom) * DESKTOP_CX, rgb);
        return;
    }
    for (LONG y = i.yTop - 1; y >= i.yBottom; y--, pul += DESKTOP_CX)
        if (fDots)
            DotRow(pul, i.xLeft + ((i.xLeft + y + lParity) & 1), i.xRight, rgb, lMix);
        else
            FillRow(pul, i.xLeft, i.xRight, rgb, lMix);
}

// Inlined, so that a pel or a short line costs a few comparisons.
[[gnu::always_inline]] inline void Fill(PS *p, const RECTL &r, uint32_t rgb, LONG lMix, RECTL &rclDrawn,
                                        bool fDots = false, LONG lParity = 0)
{
    RECTL i = Meet(r, p->rclClipBound);
    if (Empty(i)) return;
    // One clip rectangle, the usual case for a pane, is its own bound.
    if (p->aClip.size() == 1) {
        FillClipped(i, rgb, lMix, rclDrawn, fDots, lParity);
        return;
    }
    for (const RECTL &c : p->aClip)
        if (i = Meet(r, c); !Empty(i)) FillClipped(i, rgb, lMix, rclDrawn, fDots, lParity);
}

// Window coordinates to desktop ones, held to just outside the desktop so
// that far-off corners neither wrap nor overflow.
inline LONG ToDesktop(int64_t ll, LONG lOrigin, LONG lLimit)
{
    return (LONG)std::clamp<int64_t>(ll + lOrigin, -1, (int64_t)lLimit + 1);
}

// The desktop rectangle of a box of window coordinates, both corners included.
[[gnu::always_inline]] inline RECTL BoxRect(const PS *p, LONG x0, LONG y0, LONG x1, LONG y1)
{
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    return RECTL{ToDesktop(x0, p->ptlOrigin.x, DESKTOP_CX), ToDesktop(y0, p->ptlOrigin.y, DESKTOP_CY),
                 ToDesktop((int64_t)x1 + 1, p->ptlOrigin.x, DESKTOP_CX),
                 ToDesktop((int64_t)y1 + 1, p->ptlOrigin.y, DESKTOP_CY)};
}

[[gnu::always_inline]] inline void Box(PS *p, LONG x0, LONG y0, LONG x1, LONG y1, uint32_t rgb, LONG lMix,
                                       RECTL &rclDrawn)
{
    Fill(p, BoxRect(p, x0, y0, x1, y1), rgb, lMix, rclDrawn);
}

// Bresenham's line, both ends included, written as one span per run of
// pixels on the same row.
void SlantedLine(PS *p, LONG x0, LONG y0, LONG x1, LONG y1, uint32_t rgb, LONG lMix, RECTL &rclDrawn)
{
    int64_t dx = std::llabs((int64_t)x1 - x0), dy = -std::llabs((int64_t)y1 - y0);
    // Nothing that long can show on a 640-pixel desktop but its clipped part;
    // such a slanted line is not drawn rather than walked pixel by pixel.
    if (dx > 65536 || -dy > 65536) return;
    LONG sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int64_t err = dx + dy;
    LONG xRun = x0;
    for (;;) {
        bool fEnd = x0 == x1 && y0 == y1;
        int64_t e2 = 2 * err;
        bool fStepY = !fEnd && e2 <= dx;
        if (fEnd || fStepY) {
            Box(p, xRun, y0, x0, y0, rgb, lMix, rclDrawn);
            xRun = x0 + (e2 >= dy ? sx : 0);
        }
        if (fEnd) break;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (fStepY) {
            err += dx;
            y0 += sy;
        }
    }
}

[[gnu::always_inline]] inline void Line(PS *p, LONG x0, LONG y0, LONG x1, LONG y1, uint32_t rgb, LONG lMix,
                                        RECTL &rclDrawn)
{
    if (y0 == y1 || x0 == x1)
        Box(p, x0, y0, x1, y1, rgb, lMix, rclDrawn);
    else
        SlantedLine(p, x0, y0, x1, y1, rgb, lMix, rclDrawn);
}

// Each side once, so that an XOR outline inverts every pixel once.
void Outline(PS *p, POINTL a, POINTL b, uint32_t rgb, LONG lMix, RECTL &rclDrawn)
{
    LONG xl = std::min(a.x, b.x), xr = std::max(a.x, b.x), yb = std::min(a.y, b.y), yt = std::max(a.y, b.y);
    Box(p, xl, yb, xr, yb, rgb, lMix, rclDrawn);
    if (yt > yb) Box(p, xl, yt, xr, yt, rgb, lMix, rclDrawn);
    if (yt - yb > 1) {
        Box(p, xl, yb + 1, xl, yt - 1, rgb, lMix, rclDrawn);
        if (xr > xl) Box(p, xr, yb + 1, xr, yt - 1, rgb, lMix, rclDrawn);
    }
}

[[gnu::always_inline]] inline void Primitive(PS *p, const GPICMD &c, RECTL &rclDrawn)
{
    switch (c.op) {
        case GPIOP_LINE:
            Line(p, c.ptlFrom.x, c.ptlFrom.y, c.ptlTo.x, c.ptlTo.y, c.rgb, c.lMix, rclDrawn);
            break;
        case GPIOP_FILLBOX:
            Box(p, c.ptlFrom.x, c.ptlFrom.y, c.ptlTo.x, c.ptlTo.y, c.rgb, c.lMix, rclDrawn);
            break;
        case GPIOP_OUTLINEBOX:
            Outline(p, c.ptlFrom, c.ptlTo, c.rgb, c.lMix, rclDrawn);
            break;
        case GPIOP_PEL:
            Box(p, c.ptlTo.x, c.ptlTo.y, c.ptlTo.x, c.ptlTo.y, c.rgb, c.lMix, rclDrawn);
            break;
    }
}

// The PS the calling thread last prepared under the lock, which it may use
// without the lock while no PS has been freed or taken up by another thread
// and the window tree is as it was.
struct FASTPS {
    HPS hps = 0;
    PS *p = nullptr;
    ULONG ulTree = 0, ulEpoch = 0;
};

thread_local FASTPS t_fast;

[[gnu::always_inline]] inline PS *FastPs(HPS hps)
{
    const FASTPS &f = t_fast;
    if (hps == 0 || f.hps != hps || f.ulTree != g_ulTreeGeneration.load(std::memory_order_acquire) ||
        f.ulEpoch != PsEpoch())
        return nullptr;
    return f.p;
}

// Under the lock: lands what is queued, so that this call comes after it,
// and prepares the PS for this thread's calls without the lock.
PS *PrepareLocked(HPS hps)
{
    GpiLandPending();
    PS *p = PsPrepare(hps);
    if (!p) return nullptr;
    if (p->pvFastOwner != &t_fast) {
        if (p->pvFastOwner) PsNewEpoch();
        p->pvFastOwner = &t_fast;
    }
    GpiMakeQueue();
    t_fast = FASTPS{hps, p, g_ulTreeGeneration.load(std::memory_order_relaxed), PsEpoch()};
    return p;
}

// Queues a primitive with the PS's state, to land under the lock later. The
// display is told of the first one since it last looked, and of the rest
// when the PS is freed at the latest (winps.cpp).
[[gnu::always_inline]] inline bool Queue(HPS hps, const PS *p, GPIOP op, POINTL ptlFrom, POINTL ptlTo)
{
    bool fFirst = false;
    if (!GpiQueue(hps, op, p->lMix, p->rgb, ptlFrom, ptlTo, &fFirst)) return false;
    if (fFirst) [[unlikely]]
        DisplayChanged();
    return true;
}

// Runs a drawing step on a prepared PS under the lock, marks what it drew
// once, then tells the display.
template <typename F>
LONG Draw(HPS hps, F f)
{
    RECTL rclDrawn = {0, 0, 0, 0};
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        PS *p = PrepareLocked(hps);
        if (!p) return GPI_ERROR;
        f(p, rclDrawn);
        if (!Empty(rclDrawn)) FbMarkDirty(rclDrawn);
    }
    if (!Empty(rclDrawn)) DisplayChanged();
    return GPI_OK;
}

// A primitive from the current position to ptlTo drawn at once under the
// lock; with fMove ptlTo becomes the current position.
[[gnu::noinline]] LONG DrawPrimitive(HPS hps, GPIOP op, POINTL ptlTo, bool fMove)
{
    return Draw(hps, [&](PS *p, RECTL &rclDrawn) {
        Primitive(p, GPICMD{hps, op, p->lMix, p->rgb, p->ptlPos, ptlTo}, rclDrawn);
        if (fMove) p->ptlPos = ptlTo;
    });
}

// The same queued when it may be, inlined into the calls so that a queued
// primitive costs a few loads and stores.
[[gnu::always_inline]] inline LONG Primitive(HPS hps, GPIOP op, POINTL ptlTo, bool fMove)
{
    if (PS *p = FastPs(hps); p && Queue(hps, p, op, p->ptlPos, ptlTo)) [[likely]] {
        if (fMove) p->ptlPos = ptlTo;
        return GPI_OK;
    }
    return DrawPrimitive(hps, op, ptlTo, fMove);
}

// A caller's point, read a field at a time: it has usually just written
// them one at a time, and one wide read of both would wait for those writes
// to reach the cache. Volatile keeps the compiler from joining the reads.
inline POINTL LoadPoint(const POINTL *pptl)
{
    const volatile POINTL *pv = pptl;
    return POINTL{pv->x, pv->y};
}

struct TEXTPLOT {
    PS *p;
    RECTL *prclDrawn;
};

void PlotText(void *pv, LONG x, LONG y, BYTE bCoverage)
{
    TEXTPLOT *t = (TEXTPLOT *)pv;
    PS *p = t->p;
    LONG dx = x + p->ptlOrigin.x, dy = y + p->ptlOrigin.y;
    for (const RECTL &c : p->aClip) {
        if (dx < c.xLeft || dx >= c.xRight || dy < c.yBottom || dy >= c.yTop) continue;
        uint32_t &pix = FbPixel(dx, dy);
        if (p->lMix != FM_OVERPAINT || bCoverage == 255) {
            if (bCoverage >= 128) FillRow(&pix, 0, 1, p->rgb, p->lMix);
        } else {
            uint32_t out = 0;
            for (int s = 0; s < 24; s += 8) {
                uint32_t a = (pix >> s) & 0xFF, b = (p->rgb >> s) & 0xFF;
                out |= ((a * (255 - bCoverage) + b * bCoverage + 127) / 255) << s;
            }
            pix = out;
        }
        Grow(*t->prclDrawn, RECTL{dx, dy, dx + 1, dy + 1});
        return;
    }
}

// A primitive that covers one pixel, at ptlTo: a pel, or a line or box from
// a point to itself, as a trace that changes at every sample draws them.
inline bool OnePixel(const GPICMD &c)
{
    return c.op == GPIOP_PEL || (c.ptlFrom.x == c.ptlTo.x && c.ptlFrom.y == c.ptlTo.y);
}

// A run of one-pixel primitives of one PS with one clip rectangle, from
// acmd[i] on: a store each, and what they changed marked as the rectangle
// round them. Returns where the run ends.
ULONG LandPixels(const PS *p, const GPICMD *acmd, ULONG i, ULONG ccmd, RECTL &rclCover)
{
    const HPS hps = acmd[i].hps;
    const RECTL rclClip = p->rclClipBound;
    const int64_t ox = p->ptlOrigin.x, oy = p->ptlOrigin.y;
    LONG xLeft = DESKTOP_CX, yBottom = DESKTOP_CY, xRight = 0, yTop = 0;
    for (; i < ccmd && acmd[i].hps == hps && OnePixel(acmd[i]); i++) {
        const GPICMD &c = acmd[i];
        const int64_t x = c.ptlTo.x + ox, y = c.ptlTo.y + oy;
        if (x < rclClip.xLeft || x >= rclClip.xRight || y < rclClip.yBottom || y >= rclClip.yTop) continue;
        uint32_t &pix = FbPixel((LONG)x, (LONG)y);
        if (c.lMix == FM_XOR)
            pix ^= c.rgb;
        else if (c.lMix == FM_OR)
            pix |= c.rgb;
        else
            pix = c.rgb;
        xLeft = std::min(xLeft, (LONG)x);
        yBottom = std::min(yBottom, (LONG)y);
        xRight = std::max(xRight, (LONG)x + 1);
        yTop = std::max(yTop, (LONG)y + 1);
    }
    const RECTL rclRun = {xLeft, yBottom, xRight, yTop};
    if (!Empty(rclRun) && !Contains(rclCover, rclRun)) rclCover = FbMarkDirty(rclRun);
    return i;
}

}  // namespace

void GpiLand(const GPICMD *acmd, ULONG ccmd)
{
    HPS hps = 0;
    PS *p = nullptr;
    // Inside one changed rectangle: what is drawn within it needs no marking.
    RECTL rclCover = {0, 0, 0, 0};
    for (ULONG i = 0; i < ccmd;) {
        const GPICMD &c = acmd[i];
        // Nothing changes a PS while they land: one look-up per run of them.
        if (c.hps != hps) {
            hps = c.hps;
            p = PsPrepare(hps);
        }
        if (!p) {
            i++;
            continue;
        }
        if (p->aClip.size() == 1 && OnePixel(c)) {
            i = LandPixels(p, acmd, i, ccmd, rclCover);
            continue;
        }
        RECTL rclDrawn = {0, 0, 0, 0};
        Primitive(p, c, rclDrawn);
        if (!Empty(rclDrawn) && !Contains(rclCover, rclDrawn)) rclCover = FbMarkDirty(rclDrawn);
        i++;
    }
}

void GpiDrawText(HPS hps, LONG x, LONG yBaseline, PCSZ pch, LONG cch, bool fMnemonic)
{
    if (!pch) return;
    Draw(hps, [&](PS *p, RECTL &rclDrawn) {
        TEXTPLOT t = {p, &rclDrawn};
        FontDrawText(x, yBaseline, pch, cch, fMnemonic, PlotText, &t);
    });
}

void GpiFillRect(HPS hps, const RECTL &rcl, LONG lColor)
{
    if (Empty(rcl)) return;
    Draw(hps, [&](PS *p, RECTL &rclDrawn) {
        Box(p, rcl.xLeft, rcl.yBottom, rcl.xRight - 1, rcl.yTop - 1, FbColorRgb(lColor), FM_OVERPAINT, rclDrawn);
    });
}

void GpiFillChecker(HPS hps, const RECTL *arcl, ULONG crcl, LONG lParity)
{
    Draw(hps, [&](PS *p, RECTL &rclDrawn) {
        // The parity in desktop coordinates; & 1 is the parity of negative values too.
        LONG lDesktopParity = (lParity + p->ptlOrigin.x + p->ptlOrigin.y) & 1;
        for (ULONG i = 0; i < crcl; i++) {
            const RECTL &r = arcl[i];
            if (Empty(r)) continue;
            Fill(p, BoxRect(p, r.xLeft, r.yBottom, r.xRight - 1, r.yTop - 1), p->rgb, p->lMix, rclDrawn, true,
                 lDesktopParity);
        }
    });
}

}  // namespace plat

using namespace plat;

// The state calls use the PS without the lock when the thread may, else
// prepare it under the lock for the calls after them.
template <typename R, typename F>
R State(HPS hps, R rFail, F f)
{
    if (PS *p = FastPs(hps)) return f(p);
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    PS *p = PrepareLocked(hps);
    return p ? f(p) : rFail;
}

BOOL GpiSetColor(HPS hps, LONG lColor)
{
    return State(hps, (BOOL)FALSE, [&](PS *p) {
        p->lColor = lColor;
        p->rgb = FbColorRgb(lColor);
        return (BOOL)TRUE;
    });
}

LONG GpiQueryColor(HPS hps)
{
    return State(hps, CLR_DEFAULT, [](PS *p) { return p->lColor; });
}

BOOL GpiSetMix(HPS hps, LONG lMix)
{
    return State(hps, (BOOL)FALSE, [&](PS *p) {
        p->lMix = lMix == FM_DEFAULT ? FM_OVERPAINT : lMix;
        return (BOOL)TRUE;
    });
}

LONG GpiQueryMix(HPS hps)
{
    return State(hps, FM_DEFAULT, [](PS *p) { return p->lMix; });
}

BOOL GpiMove(HPS hps, PPOINTL pptl)
{
    if (!pptl) return FALSE;
    POINTL ptl = LoadPoint(pptl);
    return State(hps, (BOOL)FALSE, [&](PS *p) {
        p->ptlPos = ptl;
        return (BOOL)TRUE;
    });
}

LONG GpiLine(HPS hps, PPOINTL pptl)
{
    if (!pptl) return GPI_ERROR;
    return Primitive(hps, GPIOP_LINE, LoadPoint(pptl), true);
}

LONG GpiBox(HPS hps, LONG lControl, PPOINTL pptlCorner, LONG, LONG)
{
    if (!pptlCorner) return GPI_ERROR;
    if (lControl & DRO_FILL) return Primitive(hps, GPIOP_FILLBOX, LoadPoint(pptlCorner), false);
    if (lControl & DRO_OUTLINE) return Primitive(hps, GPIOP_OUTLINEBOX, LoadPoint(pptlCorner), false);
    return State(hps, GPI_ERROR, [](PS *) { return GPI_OK; });
}

LONG GpiSetPel(HPS hps, PPOINTL pptl)
{
    if (!pptl) return GPI_ERROR;
    return Primitive(hps, GPIOP_PEL, LoadPoint(pptl), false);
}

LONG GpiQueryPel(HPS hps, PPOINTL pptl)
{
    if (!pptl) return -1;
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    PS *p = PrepareLocked(hps);
    if (!p) return -1;
    LONG x = pptl->x + p->ptlOrigin.x, y = pptl->y + p->ptlOrigin.y;
    if (x < 0 || y < 0 || x >= DESKTOP_CX || y >= DESKTOP_CY) return -1;
    return (LONG)FbPixel(x, y);
}

LONG GpiCharStringAt(HPS hps, PPOINTL pptl, LONG cch, PCSZ pch)
{
    if (!pptl || !pch) return GPI_ERROR;
    GpiDrawText(hps, pptl->x, pptl->y, pch, cch, false);
    return GPI_OK;
}

BOOL WinFillRect(HPS hps, PRECTL prcl, LONG lColor)
{
    if (!prcl) return FALSE;
    GpiFillRect(hps, *prcl, lColor);
    return TRUE;
}

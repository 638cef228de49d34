// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fb/framebuffer.h"

#include <algorithm>
#include <cstdint>

#include "platform/gpi.h"

namespace plat {

namespace {

// Never destroyed: painter threads may still draw while the process exits.
struct FRAMEBUFFER {
    // DesktopMutex hands this out, and the functions here take no lock themselves. Being
    // recursive, it lets a thread that already holds it lock it again.
    std::recursive_mutex mtx;
    // Just the first crclDirty entries of arclDirty mean anything, in no particular order. Between
    // calls they lie inside the desktop and no two of them touch.
    ULONG crclDirty;
    RECTL arclDirty[FB_DIRTY_MAX];
};

FRAMEBUFFER &Fb()
{
    // The parentheses zero the whole object, so crclDirty starts at 0; without them it would be
    // indeterminate.
    static FRAMEBUFFER *pfb = new FRAMEBUFFER();
    return *pfb;
}

// The cast widens the width first, so the product is computed in 64 bits. Right and top edges are
// exclusive: {0, 0, 640, 480} gives 307200.
int64_t Area(const RECTL &r) { return (int64_t)(r.xRight - r.xLeft) * (r.yTop - r.yBottom); }

RECTL Bound(const RECTL &a, const RECTL &b)
{
    return RECTL{std::min(a.xLeft, b.xLeft), std::min(a.yBottom, b.yBottom), std::max(a.xRight, b.xRight),
                 std::max(a.yTop, b.yTop)};
}

bool Contains(const RECTL &a, const RECTL &b)
{
    return a.xLeft <= b.xLeft && a.yBottom <= b.yBottom && a.xRight >= b.xRight && a.yTop >= b.yTop;
}

// Overlapping or sharing an edge or a corner.
bool Touches(const RECTL &a, const RECTL &b)
{
    // With <= rather than <, {0, 0, 10, 10} and {10, 0, 20, 10} count as touching through their
    // common edge x = 10.
    return a.xLeft <= b.xRight && b.xLeft <= a.xRight && a.yBottom <= b.yTop && b.yBottom <= a.yTop;
}

// Index pair of arcl[0..c) whose union wastes the least area.
void CheapestPair(const RECTL *arcl, ULONG c, ULONG *pi, ULONG *pj)
{
    int64_t llBest = INT64_MAX;
    for (ULONG i = 0; i < c; i++)
        for (ULONG j = i + 1; j < c; j++) {
            // The waste is what the union covers beyond the two: {0, 0, 10, 10} and {20, 0, 30,
            // 10} give 300 - 100 - 100 = 100. On a tie the first pair found stays.
            int64_t ll = Area(Bound(arcl[i], arcl[j])) - Area(arcl[i]) - Area(arcl[j]);
            if (ll < llBest) {
                llBest = ll;
                *pi = i;
                *pj = j;
            }
        }
}

}  // namespace

std::recursive_mutex &DesktopMutex() { return Fb().mtx; }

uint32_t g_aulFbPixels[DESKTOP_CX * DESKTOP_CY];

RECTL FbMarkDirty(const RECTL &rclIn)
{
    FRAMEBUFFER &fb = Fb();
    RECTL r = {std::max<LONG>(rclIn.xLeft, 0), std::max<LONG>(rclIn.yBottom, 0), std::min(rclIn.xRight, DESKTOP_CX),
               std::min(rclIn.yTop, DESKTOP_CY)};
    // An empty mark, or one wholly off the desktop, comes back unrecorded and may be inverted: a
    // left edge of 700 stays 700 while the right edge is cut to 640.
    if (r.xLeft >= r.xRight || r.yBottom >= r.yTop) return r;
    // Most marks fall inside a rectangle already there, as a pass draws in its pane.
    for (ULONG i = 0; i < fb.crclDirty; i++)
        if (Contains(fb.arclDirty[i], r)) return fb.arclDirty[i];
    // A grown r can reach rectangles that this pass has already gone by, so the scan repeats until
    // nothing joins. Each repeat has removed at least one entry, so it ends.
    for (bool fGrew = true; fGrew;) {
        fGrew = false;
        for (ULONG i = 0; i < fb.crclDirty; i++)
            if (Touches(fb.arclDirty[i], r)) {
                r = Bound(r, fb.arclDirty[i]);
                // The last entry fills the hole and i steps back so that it is tested too. At i =
                // 0 the unsigned index wraps, and the loop's i++ brings it back to 0.
                fb.arclDirty[i--] = fb.arclDirty[--fb.crclDirty];
                fGrew = true;
            }
    }
    // Full: the cheapest pair among the old ones and the new one becomes one.
    // The union may then overlap others, so it is marked again.
    if (fb.crclDirty == FB_DIRTY_MAX) {
        // One slot more than the list holds, so that r competes on equal terms and two old
        // rectangles may be merged instead.
        RECTL a[FB_DIRTY_MAX + 1];
        std::copy(fb.arclDirty, fb.arclDirty + FB_DIRTY_MAX, a);
        a[FB_DIRTY_MAX] = r;
        ULONG i = 0, j = 1;
        CheapestPair(a, FB_DIRTY_MAX + 1, &i, &j);
        RECTL rclMerged = Bound(a[i], a[j]);
        // Seven of the nine candidates go back, which leaves a free slot: the nested call below
        // cannot find the list full and so recurses no further.
        fb.crclDirty = 0;
        for (ULONG k = 0; k <= FB_DIRTY_MAX; k++)
            if (k != i && k != j) fb.arclDirty[fb.crclDirty++] = a[k];
        // Rectangles only grow until taken: r stays inside whichever holds it.
        RECTL rclCover = FbMarkDirty(rclMerged);
        // If r was neither in the pair nor absorbed by the nested call, it still stands in the
        // list as its own entry.
        return Contains(rclCover, r) ? rclCover : r;
    }
    fb.arclDirty[fb.crclDirty++] = r;
    return r;
}

namespace {
void (*s_pfnLand)() = nullptr;
}

void FbSetLander(void (*pfnLand)()) { s_pfnLand = pfnLand; }

void FbLandPending()
{
    // Until a lander is set there is nothing to land, and this does nothing.
    if (s_pfnLand) s_pfnLand();
}

ULONG FbTakeDirty(RECTL arcl[FB_DIRTY_MAX])
{
    // Landing comes before the count is read, so that whatever the lander marks belongs to this
    // batch and not to the next.
    FbLandPending();
    FRAMEBUFFER &fb = Fb();
    ULONG c = fb.crclDirty;
    std::copy(fb.arclDirty, fb.arclDirty + c, arcl);
    fb.crclDirty = 0;
    return c;
}

}  // namespace plat

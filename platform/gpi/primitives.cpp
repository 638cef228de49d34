// The drawing primitives. Each call holds the desktop lock for the whole
// primitive, so that two threads drawing at once give the pixels of one
// order or the other, and each primitive lands whole.
#include <algorithm>
#include <cstdlib>

#include "platform/gpi.h"
#include "platform/gpi/helpers.h"
#include "platform/gpi/ps.h"
#include "platform/pm/backend.h"
#include "platform/pm/window.h"
#include "platform/text/font.h"

namespace plat {

namespace {

// The one place where the mix is applied to a pixel.
inline void WritePixel(uint32_t &pix, uint32_t rgb, LONG lMix) {
    if (lMix == FM_XOR)
        pix ^= rgb;
    else if (lMix == FM_OR)
        pix |= rgb;
    else
        pix = rgb;
}

// Draws the pixels x0..x1 (both included) of row y, desktop coordinates.
void Span(PS *p, LONG x0, LONG x1, LONG y, uint32_t rgb, RECTL &rclDrawn) {
    for (const RECTL &c : p->aClip) {
        if (y < c.yBottom || y >= c.yTop) continue;
        LONG a = std::max(x0, c.xLeft), b = std::min(x1, c.xRight - 1);
        if (a > b) continue;
        uint32_t *row = FbRow(y);
        for (LONG x = a; x <= b; x++) WritePixel(row[x], rgb, p->lMix);
        rclDrawn = RectUnion(rclDrawn, RECTL{a, y, b + 1, y + 1});
    }
}

// A filled rectangle of window coordinates, both corners included.
void Box(PS *p, LONG x0, LONG y0, LONG x1, LONG y1, uint32_t rgb, RECTL &rclDrawn) {
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    LONG ox = p->ptlOrigin.x, oy = p->ptlOrigin.y;
    LONG yLo = std::max<LONG>(y0 + oy, 0), yHi = std::min<LONG>(y1 + oy, DESKTOP_CY - 1);
    for (LONG y = yLo; y <= yHi; y++) Span(p, x0 + ox, x1 + ox, y, rgb, rclDrawn);
}

void Line(PS *p, LONG x0, LONG y0, LONG x1, LONG y1, uint32_t rgb, RECTL &rclDrawn) {
    if (y0 == y1 || x0 == x1) {
        Box(p, x0, y0, x1, y1, rgb, rclDrawn);
        return;
    }
    int64_t dx = std::llabs((int64_t)x1 - x0), dy = -std::llabs((int64_t)y1 - y0);
    // Nothing that long can show on a 640-pixel desktop but its clipped part;
    // such a slanted line is not drawn rather than walked pixel by pixel.
    if (dx > 65536 || -dy > 65536) return;
    LONG sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int64_t err = dx + dy;
    for (;;) {
        Span(p, x0 + p->ptlOrigin.x, x0 + p->ptlOrigin.x, y0 + p->ptlOrigin.y, rgb, rclDrawn);
        if (x0 == x1 && y0 == y1) break;
        int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Runs a drawing step on a prepared PS under the lock, then tells the display.
template <typename F>
LONG Draw(HPS hps, F f) {
    RECTL rclDrawn = {0, 0, 0, 0};
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        PS *p = PsPrepare(hps);
        if (!p) return GPI_ERROR;
        f(p, rclDrawn);
        FbMarkDirty(rclDrawn);
    }
    if (!RectEmpty(rclDrawn)) DisplayChanged();
    return GPI_OK;
}

struct TEXTPLOT {
    PS *p;
    uint32_t rgb;
    RECTL *prclDrawn;
};

void PlotText(void *pv, LONG x, LONG y, BYTE bCoverage) {
    TEXTPLOT *t = (TEXTPLOT *)pv;
    PS *p = t->p;
    LONG dx = x + p->ptlOrigin.x, dy = y + p->ptlOrigin.y;
    for (const RECTL &c : p->aClip) {
        if (dx < c.xLeft || dx >= c.xRight || dy < c.yBottom || dy >= c.yTop) continue;
        uint32_t &pix = FbPixel(dx, dy);
        if (p->lMix != FM_OVERPAINT || bCoverage == 255) {
            if (bCoverage >= 128) WritePixel(pix, t->rgb, p->lMix);
        } else {
            uint32_t out = 0;
            for (int s = 0; s < 24; s += 8) {
                uint32_t a = (pix >> s) & 0xFF, b = (t->rgb >> s) & 0xFF;
                out |= ((a * (255 - bCoverage) + b * bCoverage + 127) / 255) << s;
            }
            pix = out;
        }
        *t->prclDrawn = RectUnion(*t->prclDrawn, RECTL{dx, dy, dx + 1, dy + 1});
        return;
    }
}

}  // namespace

void GpiDrawText(HPS hps, LONG x, LONG yBaseline, PCSZ pch, LONG cch, bool fMnemonic) {
    if (!pch) return;
    Draw(hps, [&](PS *p, RECTL &rclDrawn) {
        TEXTPLOT t = {p, FbColorRgb(p->lColor), &rclDrawn};
        FontDrawText(x, yBaseline, pch, cch, fMnemonic, PlotText, &t);
    });
}

void GpiFillRect(HPS hps, const RECTL &rcl, LONG lColor) {
    if (RectEmpty(rcl)) return;
    Draw(hps, [&](PS *p, RECTL &rclDrawn) {
        LONG lMix = p->lMix;
        p->lMix = FM_OVERPAINT;
        Box(p, rcl.xLeft, rcl.yBottom, rcl.xRight - 1, rcl.yTop - 1, FbColorRgb(lColor), rclDrawn);
        p->lMix = lMix;
    });
}

}  // namespace plat

using namespace plat;

BOOL GpiSetColor(HPS hps, LONG lColor) {
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    PS *p = PsPrepare(hps);
    if (!p) return FALSE;
    p->lColor = lColor;
    return TRUE;
}

LONG GpiQueryColor(HPS hps) {
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    PS *p = PsPrepare(hps);
    return p ? p->lColor : CLR_DEFAULT;
}

BOOL GpiSetMix(HPS hps, LONG lMix) {
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    PS *p = PsPrepare(hps);
    if (!p) return FALSE;
    p->lMix = lMix == FM_DEFAULT ? FM_OVERPAINT : lMix;
    return TRUE;
}

LONG GpiQueryMix(HPS hps) {
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    PS *p = PsPrepare(hps);
    return p ? p->lMix : FM_DEFAULT;
}

BOOL GpiMove(HPS hps, PPOINTL pptl) {
    if (!pptl) return FALSE;
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    PS *p = PsPrepare(hps);
    if (!p) return FALSE;
    p->ptlPos = *pptl;
    return TRUE;
}

LONG GpiLine(HPS hps, PPOINTL pptl) {
    if (!pptl) return GPI_ERROR;
    POINTL ptl = *pptl;
    return Draw(hps, [&](PS *p, RECTL &rclDrawn) {
        Line(p, p->ptlPos.x, p->ptlPos.y, ptl.x, ptl.y, FbColorRgb(p->lColor), rclDrawn);
        p->ptlPos = ptl;
    });
}

LONG GpiBox(HPS hps, LONG lControl, PPOINTL pptlCorner, LONG, LONG) {
    if (!pptlCorner) return GPI_ERROR;
    POINTL c = *pptlCorner;
    return Draw(hps, [&](PS *p, RECTL &rclDrawn) {
        uint32_t rgb = FbColorRgb(p->lColor);
        LONG x0 = p->ptlPos.x, y0 = p->ptlPos.y;
        if (lControl & DRO_FILL) {
            Box(p, x0, y0, c.x, c.y, rgb, rclDrawn);
        } else if (lControl & DRO_OUTLINE) {
            // Each side once, so that an XOR outline inverts every pixel once.
            LONG xl = std::min(x0, c.x), xr = std::max(x0, c.x), yb = std::min(y0, c.y), yt = std::max(y0, c.y);
            Box(p, xl, yb, xr, yb, rgb, rclDrawn);
            if (yt > yb) Box(p, xl, yt, xr, yt, rgb, rclDrawn);
            if (yt - yb > 1) {
                Box(p, xl, yb + 1, xl, yt - 1, rgb, rclDrawn);
                if (xr > xl) Box(p, xr, yb + 1, xr, yt - 1, rgb, rclDrawn);
            }
        }
    });
}

LONG GpiSetPel(HPS hps, PPOINTL pptl) {
    if (!pptl) return GPI_ERROR;
    POINTL ptl = *pptl;
    return Draw(hps, [&](PS *p, RECTL &rclDrawn) {
        Span(p, ptl.x + p->ptlOrigin.x, ptl.x + p->ptlOrigin.x, ptl.y + p->ptlOrigin.y, FbColorRgb(p->lColor),
             rclDrawn);
    });
}

LONG GpiQueryPel(HPS hps, PPOINTL pptl) {
    if (!pptl) return -1;
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    PS *p = PsPrepare(hps);
    if (!p) return -1;
    LONG x = pptl->x + p->ptlOrigin.x, y = pptl->y + p->ptlOrigin.y;
    if (x < 0 || y < 0 || x >= DESKTOP_CX || y >= DESKTOP_CY) return -1;
    return (LONG)FbPixel(x, y);
}

LONG GpiCharStringAt(HPS hps, PPOINTL pptl, LONG cch, PCSZ pch) {
    if (!pptl || !pch) return GPI_ERROR;
    GpiDrawText(hps, pptl->x, pptl->y, pch, cch, false);
    return GPI_OK;
}

BOOL WinFillRect(HPS hps, PRECTL prcl, LONG lColor) {
    if (!prcl) return FALSE;
    GpiFillRect(hps, *prcl, lColor);
    return TRUE;
}

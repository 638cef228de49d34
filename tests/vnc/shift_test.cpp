// SPDX-License-Identifier: GPL-3.0-or-later
// The sideways shift between the frame a viewer has and the new one: found
// where a scroll moved the pixels, not where it would not pay, and its
// residue holds every pixel the shift does not explain.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/backend/vnc_shift.h"

using namespace plat;

namespace {

constexpr int CX = 320, CY = 48;

struct PICTURE {
    std::vector<uint32_t> aul = std::vector<uint32_t>((size_t)CX * CY);
    uint32_t &At(int x, int y) { return aul[(size_t)y * CX + x]; }
    SHIFTFRAME Frame() const { return SHIFTFRAME{aul.data(), CX, CX, CY}; }
};

// Rows of long runs of two colours, as logic traces look, and rows of
// levels that change at every column.
PICTURE Signals(unsigned uSeed)
{
    std::mt19937 rng(uSeed);
    PICTURE p;
    for (int y = 0; y < CY; y++) {
        bool fHigh = false;
        for (int x = 0; x < CX; x++) {
            if (y % 3 == 2)
                p.At(x, y) = rng() & 0xFFFFFF;
            else {
                if (rng() % 9 == 0) fHigh = !fHigh;
                p.At(x, y) = fHigh ? 0x00FF00u : 0x000000u;
            }
        }
    }
    return p;
}

// The old picture scrolled by dx within [x0, x1): the columns it exposes
// new, lines at fixed columns drawn again over it, and a cursor column.
PICTURE Scrolled(const PICTURE &old, int dx, int x0, int x1, unsigned uSeed, bool fLines)
{
    PICTURE fresh = Signals(uSeed), p = old;
    for (int y = 0; y < CY; y++)
        for (int x = x0; x < x1; x++) {
            int xSource = x - dx;
            p.At(x, y) = xSource >= x0 && xSource < x1 ? old.aul[(size_t)y * CX + xSource] : fresh.At(x, y);
        }
    if (fLines)
        for (int y = 0; y < CY; y++) {
            for (int x = x0 + 40; x < x1; x += 200)
                p.At(x, y) = 0x404040u;
            p.At(x0 + 101, y) = 0xFFFFFFu;
        }
    return p;
}

// What a viewer ends with: the copy of rc's sourced part at dx, then the
// residue's pixels; "" if it is the new picture, else where it is not.
std::string Rebuilt(const PICTURE &old, const PICTURE &fresh, SHIFTRECT rc, int dx, const std::vector<SHIFTRECT> &arc,
                    long *pcResidue)
{
    PICTURE p = old;
    for (int y = rc.y0; y < rc.y1; y++)
        for (int x = std::max(rc.x0, dx); x < std::min(rc.x1, CX + dx); x++)
            p.At(x, y) = old.aul[(size_t)y * CX + x - dx];
    *pcResidue = 0;
    for (const SHIFTRECT &r : arc) {
        EXPECT_TRUE(r.x0 >= rc.x0 && r.x1 <= rc.x1 && r.y0 >= rc.y0 && r.y1 <= rc.y1 && r.x0 < r.x1 && r.y0 < r.y1)
            << "a residue rectangle outside its own";
        *pcResidue += (long)(r.x1 - r.x0) * (r.y1 - r.y0);
        for (int y = r.y0; y < r.y1; y++)
            for (int x = r.x0; x < r.x1; x++)
                p.At(x, y) = fresh.aul[(size_t)y * CX + x];
    }
    for (int y = rc.y0; y < rc.y1; y++)
        for (int x = rc.x0; x < rc.x1; x++)
            if (p.At(x, y) != fresh.aul[(size_t)y * CX + x])
                return "differs at " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

TEST(VncShift, AScrollIsFoundAndItsResidueIsWhatItDoesNotExplain)
{
    const PICTURE old = Signals(1);
    const struct CASE {
        const char *pszName;
        PICTURE fresh;
        SHIFTRECT rc;
        int dx;            // the shift it must find
        long cResidueMax;  // pixels sent beside the copy, at most
    } acase[] = {
        {"right by 7 over the whole width", Scrolled(old, 7, 0, CX, 2, false), {0, 0, CX, CY}, 7, 7 * CY},
        {"left by 23", Scrolled(old, -23, 0, CX, 3, false), {0, 0, CX, CY}, -23, 23 * CY},
        {"right by one", Scrolled(old, 1, 0, CX, 4, false), {0, 0, CX, CY}, 1, CY},
        {"far: left by 100", Scrolled(old, -100, 0, CX, 5, false), {0, 0, CX, CY}, -100, 100 * CY},
        {"a pane within the frame, with grid lines and a cursor",
         Scrolled(old, 12, 10, 310, 6, true),
         {10, 0, 310, CY},
         12,
         (12 + 2 * SHIFT_GAP + 3) * CY},
        {"only some rows of the frame changed",
         Scrolled(old, -9, 0, CX, 7, true),
         {0, 10, CX, 30},
         -9,
         (9 + 2 * SHIFT_GAP + 3) * 20},
        {"new pixels everywhere: none", Signals(8), {0, 0, CX, CY}, 0, CX * CY},
        {"nothing changed: none", old, {0, 0, CX, CY}, 0, 0},
        {"too narrow to pay: none", Scrolled(old, 3, 100, 120, 9, false), {100, 0, 120, CY}, 0, 20 * CY},
        {"an empty rectangle: none", Scrolled(old, 3, 0, CX, 10, false), {5, 5, 5, 5}, 0, 0},
    };
    for (const CASE &c : acase) {
        SCOPED_TRACE(c.pszName);
        int dx = ShiftFind(old.Frame(), c.fresh.Frame(), c.rc);
        EXPECT_EQ(dx, c.dx);
        std::vector<SHIFTRECT> arc;
        ShiftResidue(old.Frame(), c.fresh.Frame(), c.rc, dx, &arc);
        long cResidue = 0;
        EXPECT_EQ(Rebuilt(old, c.fresh, c.rc, dx, arc, &cResidue), "");
        EXPECT_LE(cResidue, c.cResidueMax);
    }
}

TEST(VncShift, APictureOfOneColourWithSomeChangedPixelsIsNotShifted)
{
    PICTURE old, fresh;
    std::fill(old.aul.begin(), old.aul.end(), 0x202020u);
    fresh = old;
    fresh.At(200, 20) = 0xFF0000u;
    EXPECT_EQ(ShiftFind(old.Frame(), fresh.Frame(), SHIFTRECT{0, 0, CX, CY}), 0);
}

// Scattered changes at every shift, at the rectangle's edges too: every
// differing pixel is in the residue, whatever the shift.
TEST(VncShift, TheResidueHoldsEveryPixelThatDiffers)
{
    std::mt19937 rng(42);
    const PICTURE old = Signals(11);
    for (int i = 0; i < 200; i++) {
        int dx = (int)(rng() % 81) - 40;
        SHIFTRECT rc{(int)(rng() % 40), (int)(rng() % 10), CX - (int)(rng() % 40), CY - (int)(rng() % 10)};
        PICTURE fresh = Scrolled(old, dx, 0, CX, 100 + i, i % 2 == 0);
        for (int k = 0; k < 20; k++)
            fresh.At(rc.x0 + (int)(rng() % (rc.x1 - rc.x0)), rc.y0 + (int)(rng() % (rc.y1 - rc.y0))) ^= 0x10101u;
        fresh.At(rc.x0, rc.y0) ^= 1;
        fresh.At(rc.x1 - 1, rc.y1 - 1) ^= 1;
        std::vector<SHIFTRECT> arc;
        ShiftResidue(old.Frame(), fresh.Frame(), rc, dx, &arc);
        long cResidue = 0;
        ASSERT_EQ(Rebuilt(old, fresh, rc, dx, arc, &cResidue), "") << "shift " << dx << ", case " << i;
    }
}

}  // namespace

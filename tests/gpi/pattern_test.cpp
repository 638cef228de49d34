// SPDX-License-Identifier: GPL-3.0-or-later
// Checker fills against the pixel-by-pixel drawing they replace: the scroll
// bar's shaft and the dotted focus outline, at odd and even window origins,
// with XOR, and clipped by a window above.
#include <gtest/gtest.h>

#include "platform/gpi/helpers.h"
#include "tests/support/pmtest.h"

namespace {

constexpr LONG CX = 60, CY = 40;

// The shaft as it was drawn pel by pel: x + y even.
void ShaftByPels(HPS hps, const RECTL &r)
{
    for (LONG y = r.yBottom; y < r.yTop; y++)
        for (LONG x = r.xLeft + (r.xLeft + y) % 2; x < r.xRight; x += 2) {
            POINTL ptl = {x, y};
            GpiSetPel(hps, &ptl);
        }
}

// The focus outline as it was drawn: a walk round it, every second pixel.
void OutlineByPels(HPS hps, const RECTL &r)
{
    LONG i = 0;
    auto dot = [&](LONG x, LONG y) {
        if (i++ % 2 == 0) {
            POINTL ptl = {x, y};
            GpiSetPel(hps, &ptl);
        }
    };
    for (LONG x = r.xLeft; x < r.xRight - 1; x++)
        dot(x, r.yTop - 1);
    for (LONG y = r.yTop - 1; y > r.yBottom; y--)
        dot(r.xRight - 1, y);
    for (LONG x = r.xRight - 1; x > r.xLeft; x--)
        dot(x, r.yBottom);
    for (LONG y = r.yBottom; y < r.yTop - 1; y++)
        dot(r.xLeft, y);
}

void OutlineByChecker(HPS hps, const RECTL &r)
{
    const RECTL arcl[4] = {{r.xLeft, r.yTop - 1, r.xRight, r.yTop},
                           {r.xLeft, r.yBottom, r.xRight, r.yBottom + 1},
                           {r.xLeft, r.yBottom + 1, r.xLeft + 1, r.yTop - 1},
                           {r.xRight - 1, r.yBottom + 1, r.xRight, r.yTop - 1}};
    plat::GpiFillChecker(hps, arcl, 4, r.xLeft + r.yTop - 1);
}

struct CASE {
    const char *pszName;
    bool fOutline;
    RECTL rcl;
    LONG lMix;
};

class Pattern : public ::testing::TestWithParam<POINTL> {};

// Window A is drawn the old way, window B the new way; B sits at the origin
// under test, A at an even one, and a window above covers a corner of each.
TEST_P(Pattern, SameAsPelByPel)
{
    pmtest::Init();
    POINTL o = GetParam();
    const CASE aCases[] = {
        {"shaft", false, {3, 0, 50, 17}, FM_OVERPAINT},
        {"shaft from an odd column", false, {7, 2, 8, 30}, FM_OVERPAINT},
        {"shaft in XOR", false, {0, 0, CX, CY}, FM_XOR},
        {"outline 2 x 2", true, {4, 4, 6, 6}, FM_OVERPAINT},
        {"outline 3 x 5", true, {10, 3, 13, 8}, FM_OVERPAINT},
        {"outline 17 x 12 in XOR", true, {20, 20, 37, 32}, FM_XOR},
        {"outline cut by the edges", true, {-5, -3, CX + 4, CY + 2}, FM_OVERPAINT},
    };
    for (const CASE &c : aCases) {
        HWND hwndA = pmtest::MakeWindow(HWND_DESKTOP, 100, 100, CX, CY);
        HWND hwndB = pmtest::MakeWindow(HWND_DESKTOP, o.x, o.y, CX, CY);
        HWND hwndCoverA = pmtest::MakeWindow(HWND_DESKTOP, 100 + 40, 100 + 25, 30, 30, CLR_DARKBLUE);
        HWND hwndCoverB = pmtest::MakeWindow(HWND_DESKTOP, o.x + 40, o.y + 25, 30, 30, CLR_DARKBLUE);
        ASSERT_TRUE(plat::TestRunUntilIdle());
        HPS hpsA = WinGetPS(hwndA), hpsB = WinGetPS(hwndB);
        for (HPS h : {hpsA, hpsB}) {
            GpiSetColor(h, CLR_WHITE);
            GpiSetMix(h, c.lMix);
        }
        if (c.fOutline) {
            OutlineByPels(hpsA, c.rcl);
            OutlineByChecker(hpsB, c.rcl);
        } else {
            ShaftByPels(hpsA, c.rcl);
            plat::GpiFillChecker(hpsB, &c.rcl, 1, 0);
        }
        WinReleasePS(hpsA);
        WinReleasePS(hpsB);
        for (LONG y = 0; y < CY; y++)
            for (LONG x = 0; x < CX; x++)
                ASSERT_EQ(plat::TestPixel(o.x + x, o.y + y), plat::TestPixel(100 + x, 100 + y))
                    << c.pszName << " at " << x << "," << y;
        for (HWND h : {hwndCoverB, hwndCoverA, hwndB, hwndA})
            WinDestroyWindow(h);
        ASSERT_TRUE(plat::TestRunUntilIdle());
    }
}

INSTANTIATE_TEST_SUITE_P(Origins, Pattern,
                         ::testing::Values(POINTL{300, 200}, POINTL{301, 200}, POINTL{300, 201}, POINTL{301, 203}));

}  // namespace

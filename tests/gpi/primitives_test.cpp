// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing primitives: end points, XOR, clipping, drawing from other threads.
#include <gtest/gtest.h>

#include <semaphore>
#include <string>
#include <thread>

#include "tests/support/pmtest.h"

namespace {

constexpr uint32_t WHITE = 0xFFFFFF, BLACK = 0x000000, GREY = 0xC0C0C0;

class Drawing : public ::testing::Test {
protected:
    // A window at desktop (100, 100), 200 x 100, painted grey.
    void SetUp() override
    {
        pmtest::Init();
        hwnd = pmtest::MakeWindow(HWND_DESKTOP, 100, 100, 200, 100, CLR_PALEGRAY);
        ASSERT_TRUE(plat::TestRunUntilIdle());
        hps = WinGetPS(hwnd);
    }
    void TearDown() override
    {
        WinReleasePS(hps);
        WinDestroyWindow(hwnd);
        plat::TestRunUntilIdle();
    }
    uint32_t Pel(LONG x, LONG y) { return plat::TestPixel(100 + x, 100 + y); }
    HWND hwnd;
    HPS hps;
};

TEST_F(Drawing, LineAndBoxIncludeBothEnds)
{
    GpiSetColor(hps, CLR_BLACK);
    POINTL a = {10, 20}, b = {30, 20};
    GpiMove(hps, &a);
    GpiLine(hps, &b);
    EXPECT_EQ(Pel(9, 20), GREY);
    EXPECT_EQ(Pel(10, 20), BLACK);
    EXPECT_EQ(Pel(30, 20), BLACK);
    EXPECT_EQ(Pel(31, 20), GREY);
    // The end point becomes the current position.
    POINTL c = {30, 25};
    GpiLine(hps, &c);
    EXPECT_EQ(Pel(30, 25), BLACK);
    EXPECT_EQ(Pel(30, 26), GREY);

    GpiSetColor(hps, CLR_WHITE);
    POINTL p = {50, 40}, q = {54, 30};
    GpiMove(hps, &p);
    GpiBox(hps, DRO_OUTLINEFILL, &q, 0, 0);
    for (LONG x = 49; x <= 55; x++)
        for (LONG y = 29; y <= 41; y++) {
            bool fIn = x >= 50 && x <= 54 && y >= 30 && y <= 40;
            EXPECT_EQ(Pel(x, y), fIn ? WHITE : GREY) << x << "," << y;
        }
}

TEST_F(Drawing, XorWithWhiteTwiceRestoresThePicture)
{
    GpiSetColor(hps, CLR_BLACK);
    POINTL a = {0, 50}, b = {199, 50};
    GpiMove(hps, &a);
    GpiLine(hps, &b);
    std::vector<uint32_t> before;
    for (LONG x = 0; x < 200; x++)
        for (LONG y = 40; y < 60; y++)
            before.push_back(Pel(x, y));
    GpiSetColor(hps, CLR_WHITE);
    GpiSetMix(hps, FM_XOR);
    POINTL p = {20, 59}, q = {39, 40};
    GpiMove(hps, &p);
    GpiBox(hps, DRO_OUTLINEFILL, &q, 0, 0);
    EXPECT_EQ(Pel(20, 50), WHITE);      // black inverted
    EXPECT_EQ(Pel(20, 45), 0x3F3F3Fu);  // grey inverted
    GpiMove(hps, &p);
    GpiBox(hps, DRO_OUTLINEFILL, &q, 0, 0);
    size_t i = 0;
    for (LONG x = 0; x < 200; x++)
        for (LONG y = 40; y < 60; y++)
            ASSERT_EQ(Pel(x, y), before[i++]) << x << "," << y;
}

TEST_F(Drawing, NeverOverAWindowThatLiesAbove)
{
    HWND hwndCover = pmtest::MakeWindow(HWND_DESKTOP, 150, 120, 40, 40, CLR_DARKBLUE);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    RECTL rcl = {0, 0, 200, 100};
    WinFillRect(hps, &rcl, CLR_WHITE);
    EXPECT_EQ(plat::TestPixel(149, 130), WHITE);
    EXPECT_EQ(plat::TestPixel(150, 130), 0x000080u);
    EXPECT_EQ(plat::TestPixel(189, 159), 0x000080u);
    EXPECT_EQ(plat::TestPixel(190, 130), WHITE);
    // Nor outside the window itself.
    EXPECT_NE(plat::TestPixel(99, 130), WHITE);
    EXPECT_NE(plat::TestPixel(300, 130), WHITE);
    WinDestroyWindow(hwndCover);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    // What the cover hid is painted again by its owner.
    EXPECT_EQ(plat::TestPixel(160, 130), GREY);
}

// Primitives of one pixel (a pel, a line or box from a point to itself), as
// a trace that changes at every sample draws thousands of them: each mix,
// at the window's edges and past them, and under a window that lies above.
TEST_F(Drawing, OnePixelPrimitivesAtTheEdgesAndUnderAWindowAbove)
{
    enum KIND { PEL, LINE, BOX, OUTLINE };
    const struct {
        LONG lMix;
        LONG lColor;
        uint32_t rgbExpected;  // over grey
    } amix[] = {{FM_OVERPAINT, CLR_BLACK, BLACK}, {FM_XOR, CLR_WHITE, 0x3F3F3F}, {FM_OR, CLR_DARKBLUE, 0xC0C0C0}};
    // Inside, on each edge, one past each edge, and where the cover lies.
    const POINTL apt[] = {{5, 5},  {0, 0},   {199, 99}, {0, 99},  {199, 0},
                          {-1, 5}, {200, 5}, {5, -1},   {5, 100}, {170, 50}};
    HWND hwndCover = pmtest::MakeWindow(HWND_DESKTOP, 260, 140, 30, 30, CLR_DARKRED);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    for (int fCovered = 0; fCovered < 2; fCovered++) {
        if (!fCovered) WinShowWindow(hwndCover, FALSE);
        ASSERT_TRUE(plat::TestRunUntilIdle());
        for (const auto &m : amix) {
            for (KIND kind : {PEL, LINE, BOX, OUTLINE}) {
                SCOPED_TRACE(std::to_string(m.lMix) + " kind " + std::to_string(kind) + " covered " +
                             std::to_string(fCovered));
                HPS h = WinGetPS(hwnd);
                RECTL rcl = {0, 0, 200, 100};
                WinFillRect(h, &rcl, CLR_PALEGRAY);
                GpiSetColor(h, m.lColor);
                GpiSetMix(h, m.lMix);
                for (POINTL pt : apt) {
                    POINTL ptl = pt;
                    if (kind == PEL) {
                        GpiSetPel(h, &ptl);
                        continue;
                    }
                    GpiMove(h, &ptl);
                    if (kind == LINE)
                        GpiLine(h, &ptl);
                    else
                        GpiBox(h, kind == BOX ? DRO_FILL : DRO_OUTLINE, &ptl, 0, 0);
                }
                WinReleasePS(h);
                for (POINTL pt : apt) {
                    bool fInside = pt.x >= 0 && pt.x < 200 && pt.y >= 0 && pt.y < 100;
                    bool fUnder =
                        fCovered && pt.x + 100 >= 260 && pt.x + 100 < 290 && pt.y + 100 >= 140 && pt.y + 100 < 170;
                    uint32_t rgbNow = plat::TestPixel(100 + pt.x, 100 + pt.y);
                    if (fInside && !fUnder)
                        EXPECT_EQ(rgbNow, m.rgbExpected) << pt.x << "," << pt.y;
                    else
                        EXPECT_NE(rgbNow, m.rgbExpected) << pt.x << "," << pt.y;
                }
            }
        }
        if (fCovered) WinDestroyWindow(hwndCover);
        WinShowWindow(hwndCover, TRUE);
    }
    ASSERT_TRUE(plat::TestRunUntilIdle());
}

// A long run of one-pixel primitives, longer than a queue holds, on every
// second pixel of many rows and back over them with XOR: each pixel drawn
// the times it was called for, in order.
TEST_F(Drawing, LongRunsOfOnePixelPrimitives)
{
    GpiSetColor(hps, CLR_WHITE);
    for (int iPass = 0; iPass < 3; iPass++) {
        GpiSetMix(hps, iPass == 0 ? FM_OVERPAINT : FM_XOR);
        for (LONG x = 0; x < 200; x++)
            for (LONG y = (x + iPass) % 2; y < 40; y += 2) {
                POINTL ptl = {x, y};
                GpiMove(hps, &ptl);
                GpiLine(hps, &ptl);
            }
    }
    // White, then XOR white on the other parity (grey inverted), then back
    // on the first (white inverted to black).
    for (LONG x = 0; x < 200; x++)
        for (LONG y = 0; y < 41; y++) {
            uint32_t rgbExpected = y == 40 ? GREY : (x + y) % 2 == 0 ? BLACK : 0x3F3F3F;
            ASSERT_EQ(Pel(x, y), rgbExpected) << x << "," << y;
        }
}

// A fill of whole desktop rows is one block, and a box one pixel wide:
// both stop at their first and last row and column.
TEST_F(Drawing, FillsOfWholeRowsAndOfOneColumn)
{
    HWND hwndWide = pmtest::MakeWindow(HWND_DESKTOP, 0, 300, 640, 50, CLR_PALEGRAY);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    HPS h = WinGetPS(hwndWide);
    RECTL rcl = {0, 10, 640, 20};
    WinFillRect(h, &rcl, CLR_BLACK);
    GpiSetColor(h, CLR_WHITE);
    POINTL a = {300, 25}, b = {300, 45};
    GpiMove(h, &a);
    GpiBox(h, DRO_FILL, &b, 0, 0);
    WinReleasePS(h);
    for (LONG x : {0, 1, 320, 639}) {
        EXPECT_EQ(plat::TestPixel(x, 309), GREY) << x;
        EXPECT_EQ(plat::TestPixel(x, 310), BLACK) << x;
        EXPECT_EQ(plat::TestPixel(x, 319), BLACK) << x;
        EXPECT_EQ(plat::TestPixel(x, 320), GREY) << x;
    }
    for (LONG y : {324, 325, 345, 346}) {
        bool fIn = y >= 325 && y <= 345;
        EXPECT_EQ(plat::TestPixel(300, y), fIn ? WHITE : GREY) << y;
        EXPECT_EQ(plat::TestPixel(299, y), GREY) << y;
        EXPECT_EQ(plat::TestPixel(301, y), GREY) << y;
    }
    WinDestroyWindow(hwndWide);
    ASSERT_TRUE(plat::TestRunUntilIdle());
}

TEST_F(Drawing, ThreadsWithoutAQueueDrawThroughTheirOwnPS)
{
    std::thread([this] {
        HPS h = WinGetPS(hwnd);
        GpiSetColor(h, CLR_BLACK);
        POINTL a = {5, 5};
        GpiSetPel(h, &a);
        WinReleasePS(h);
    }).join();
    EXPECT_EQ(Pel(5, 5), BLACK);
}

TEST_F(Drawing, ConcurrentPrimitivesLandWhole)
{
    // Two threads XOR the same box many times: an even number of passes
    // restores every pixel only if no primitive is torn.
    auto worker = [this] {
        HPS h = WinGetPS(hwnd);
        GpiSetColor(h, CLR_WHITE);
        GpiSetMix(h, FM_XOR);
        for (int i = 0; i < 200; i++) {
            POINTL p = {0, 0}, q = {199, 99};
            GpiMove(h, &p);
            GpiBox(h, DRO_OUTLINEFILL, &q, 0, 0);
        }
        WinReleasePS(h);
    };
    std::thread t1(worker), t2(worker);
    t1.join();
    t2.join();
    for (LONG x = 0; x < 200; x += 7)
        for (LONG y = 0; y < 100; y += 7)
            ASSERT_EQ(Pel(x, y), GREY);
}

// Two threads that hold presentation spaces draw the same pel in turn, each
// step handed over by the test: what shows is the colour drawn last, in
// either order, though a thread's primitives may wait to be drawn.
TEST_F(Drawing, PrimitivesOfTwoThreadsLandInTheOrderTheyWereCalled)
{
    struct PAINTER {
        LONG lColor;
        std::binary_semaphore go{0}, done{0};
        bool fQuit = false;
    } aPainter[2] = {{CLR_BLACK}, {CLR_WHITE}};
    auto run = [this](PAINTER *pp) {
        HPS h = WinGetPS(hwnd);
        GpiSetColor(h, pp->lColor);
        pp->done.release();
        for (;;) {
            pp->go.acquire();
            if (pp->fQuit) break;
            POINTL a = {5, 5};
            GpiSetPel(h, &a);
            pp->done.release();
        }
        WinReleasePS(h);
    };
    std::thread t0(run, &aPainter[0]), t1(run, &aPainter[1]);
    for (PAINTER &p : aPainter)
        p.done.acquire();
    auto step = [](PAINTER &p) {
        p.go.release();
        p.done.acquire();
    };
    for (int i = 0; i < 20; i++) {
        PAINTER &first = aPainter[i % 2], &last = aPainter[1 - i % 2];
        step(first);
        step(last);
        EXPECT_EQ(Pel(5, 5), last.lColor == CLR_BLACK ? BLACK : WHITE) << "round " << i;
    }
    for (PAINTER &p : aPainter) {
        p.fQuit = true;
        p.go.release();
    }
    t0.join();
    t1.join();
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// The framebuffer's changed area: a few rectangles, merged when they overlap
// or touch or are too many, taken and cleared in one call.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "platform/fb/framebuffer.h"
#include "tests/support/pmtest.h"

namespace {

using plat::FB_DIRTY_MAX;

using RECT4 = std::tuple<LONG, LONG, LONG, LONG>;  // left, bottom, right, top: comparable and printable

std::vector<RECT4> Sorted(const std::vector<RECTL> &a)
{
    std::vector<RECT4> a4;
    for (const RECTL &r : a)
        a4.emplace_back(r.xLeft, r.yBottom, r.xRight, r.yTop);
    std::sort(a4.begin(), a4.end());
    return a4;
}

std::vector<RECTL> Take()
{
    RECTL arcl[FB_DIRTY_MAX];
    ULONG c = plat::FbTakeDirty(arcl);
    return std::vector<RECTL>(arcl, arcl + c);
}

// Marks a list of rectangles on a clean framebuffer and takes the result.
std::vector<RECTL> MarkAndTake(const std::vector<RECTL> &aMarks)
{
    std::lock_guard<std::recursive_mutex> lock(plat::DesktopMutex());
    Take();
    for (const RECTL &r : aMarks)
        plat::FbMarkDirty(r);
    return Take();
}

struct CASE {
    const char *pszName;
    std::vector<RECTL> aMarks, aExpected;
};

TEST(Dirty, SmallSetsOfRectangles)
{
    pmtest::Init();
    const CASE aCases[] = {
        {"nothing", {}, {}},
        {"empty ones are ignored", {{5, 5, 5, 9}, {7, 7, 3, 9}}, {}},
        {"two apart stay two", {{0, 0, 10, 10}, {100, 100, 110, 110}}, {{0, 0, 10, 10}, {100, 100, 110, 110}}},
        {"overlapping ones merge", {{0, 0, 10, 10}, {5, 5, 20, 20}}, {{0, 0, 20, 20}}},
        {"touching ones merge", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
        {"one inside another adds nothing", {{0, 0, 50, 50}, {10, 10, 20, 20}}, {{0, 0, 50, 50}}},
        {"a union that reaches a third takes it in",
         {{0, 0, 10, 10}, {30, 0, 40, 10}, {5, 0, 35, 5}},
         {{0, 0, 40, 10}}},
        {"kept inside the desktop", {{-10, -10, 5, 5}, {630, 470, 700, 900}}, {{0, 0, 5, 5}, {630, 470, 640, 480}}},
        {"wholly outside is nothing", {{-10, 0, 0, 10}, {640, 0, 650, 10}}, {}},
    };
    for (const CASE &c : aCases) {
        EXPECT_EQ(Sorted(MarkAndTake(c.aMarks)), Sorted(c.aExpected)) << c.pszName;
    }
}

TEST(Dirty, ManyRectanglesBecomeFewThatCoverThemAll)
{
    pmtest::Init();
    // Points on a diagonal, far apart: too many to keep one by one.
    std::vector<RECTL> aMarks;
    for (LONG i = 0; i < 40; i++)
        aMarks.push_back(RECTL{i * 15, i * 11, i * 15 + 2, i * 11 + 2});
    std::vector<RECTL> a = MarkAndTake(aMarks);
    ASSERT_LE(a.size(), FB_DIRTY_MAX);
    ASSERT_GE(a.size(), 2u);
    for (const RECTL &m : aMarks)
        EXPECT_TRUE(std::any_of(a.begin(), a.end(),
                                [&](const RECTL &d) {
                                    return d.xLeft <= m.xLeft && d.yBottom <= m.yBottom && d.xRight >= m.xRight &&
                                           d.yTop >= m.yTop;
                                }))
            << m.xLeft << "," << m.yBottom;
    for (size_t i = 0; i < a.size(); i++)
        for (size_t j = i + 1; j < a.size(); j++)
            EXPECT_TRUE(a[i].xRight <= a[j].xLeft || a[j].xRight <= a[i].xLeft || a[i].yTop <= a[j].yBottom ||
                        a[j].yTop <= a[i].yBottom);
    // Far less than the bounding box of them all.
    int64_t llArea = 0;
    for (const RECTL &d : a)
        llArea += (int64_t)(d.xRight - d.xLeft) * (d.yTop - d.yBottom);
    EXPECT_LT(llArea, 587 * 431 / 4);
}

TEST(Dirty, TakingClears)
{
    pmtest::Init();
    std::lock_guard<std::recursive_mutex> lock(plat::DesktopMutex());
    plat::FbMarkDirty(RECTL{1, 1, 2, 2});
    EXPECT_EQ(Take().size(), 1u);
    EXPECT_TRUE(Take().empty());
}

// Two thin XOR columns far apart, as the cursor bar moves: what changed is
// those two columns, not the box around both.
TEST(Dirty, PrimitivesMarkWhatTheyDraw)
{
    pmtest::Init();
    HWND hwnd = pmtest::MakeWindow(HWND_DESKTOP, 100, 100, 400, 200);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    HPS hps = WinGetPS(hwnd);
    {
        std::lock_guard<std::recursive_mutex> lock(plat::DesktopMutex());
        Take();
    }
    GpiSetColor(hps, CLR_WHITE);
    GpiSetMix(hps, FM_XOR);
    POINTL a = {10, 199}, b = {10, 0}, c = {300, 0}, d = {301, 199};
    GpiMove(hps, &a);
    GpiBox(hps, DRO_OUTLINEFILL, &b, 0, 0);
    GpiMove(hps, &c);
    GpiBox(hps, DRO_OUTLINEFILL, &d, 0, 0);
    WinReleasePS(hps);
    std::vector<RECTL> aTaken;
    {
        std::lock_guard<std::recursive_mutex> lock(plat::DesktopMutex());
        aTaken = Take();
    }
    std::vector<RECTL> aExpected = {{110, 100, 111, 300}, {400, 100, 402, 300}};
    EXPECT_EQ(Sorted(aTaken), Sorted(aExpected));
    WinDestroyWindow(hwnd);
    plat::TestRunUntilIdle();
}

}  // namespace

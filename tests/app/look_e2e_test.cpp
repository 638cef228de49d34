// SPDX-License-Identifier: GPL-3.0-or-later
// What both editions show at start, measured in a screenshot of the built
// program: the heading "  0  1  *" over its three columns of buttons, and
// the small icon whole on the system-menu button's face.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ids.h"
#include "platform/os.h"
#include "platform/testapi.h"
#include "tests/app/run_program.h"
#include "tests/support/tempdir.h"

namespace {

constexpr uint32_t BLACK = 0x000000, FACE = 0xC0C0C0, DARK = 0x808080;

apptest::SHOT ShotAtStart(const char *pszProgram)
{
    const pmtest::TempDir dir("run");
    const std::string &strDir = dir.Path();
    apptest::RUN run = apptest::RunProgram(pszProgram, "shot start.png\n", {}, strDir);
    EXPECT_EQ(run.iStatus, 0) << pszProgram << run.strStderr;
    return apptest::ReadShot(strDir + "/start.png");
}

struct SPAN {
    LONG xLeft, xRight;  // the columns xLeft to xRight - 1
    double Centre() const { return (xLeft + xRight) / 2.0; }
};

// The caption's glyphs are its runs of columns with black in them; it runs
// along the box's top edge, frame y 203 (the frame stands at screen y 10).
std::vector<SPAN> CaptionGlyphs(const apptest::SHOT &shot)
{
    const LONG yTop = 203 + 10, yBottom = yTop - plat::TestFontHeight();
    std::vector<SPAN> a;
    bool fIn = false;
    for (LONG x = 18; x < 18 + 90; x++) {
        bool fInk = false;
        for (LONG y = yBottom; y < yTop; y++)
            fInk = fInk || shot.At(x, y) == BLACK;
        if (fInk && !fIn) a.push_back(SPAN{x, x + 1});
        if (fInk) a.back().xRight = x + 1;
        fIn = fInk;
    }
    return a;
}

// The circle of the top row's button at frame x: its widest row, the fifth
// from its top, which lies 9 rows above the button's foot (frame y 162).
SPAN Circle(const apptest::SHOT &shot, LONG xButton)
{
    const LONG y = 162 + 10 + 9;
    SPAN s = {xButton + 18, xButton};
    for (LONG x = xButton; x < xButton + 18; x++)
        if (shot.At(x, y) != FACE) {
            s.xLeft = std::min(s.xLeft, x);
            s.xRight = std::max(s.xRight, x + 1);
        }
    return s;
}

TEST(Look, TheHeadingOfThePatternGridStandsOverItsColumns)
{
    for (const char *pszProgram : {"sample", "sample-no"}) {
        SCOPED_TRACE(pszProgram);
        apptest::SHOT shot = ShotAtStart(pszProgram);
        ASSERT_EQ(shot.cx, 640);
        std::vector<SPAN> aGlyph = CaptionGlyphs(shot);
        ASSERT_EQ(aGlyph.size(), 3u) << "\"0\", \"1\" and \"*\"";
        const LONG axButton[] = {32, 50, 68};
        for (int i = 0; i < 3; i++) {
            SPAN c = Circle(shot, axButton[i]);
            ASSERT_EQ(c.xRight - c.xLeft, 12) << "column " << i;
            EXPECT_GE(aGlyph[i].xLeft, c.xLeft) << "heading " << i << " within its column's circle";
            EXPECT_LE(aGlyph[i].xRight, c.xRight) << "heading " << i << " within its column's circle";
            EXPECT_NEAR(aGlyph[i].Centre(), c.Centre(), 2.0) << "heading " << i;
        }
    }
}

// The button is the title row's first square, inside the frame's 1-pixel
// border: its bevel's dark inner edges, one pixel in from the right and the
// bottom, stay whole, and every pixel the 16 x 16 image draws is on the face.
TEST(Look, TheSmallIconLiesWholeOnTheSystemMenuButtonsFace)
{
    const ICONTEMPLATE *pit = (const ICONTEMPLATE *)plat::TestFindResource(RT_POINTER, ID_RESOURCES);
    ASSERT_NE(pit, nullptr);
    const ICONIMAGE &img = pit->aImages[1];
    ASSERT_EQ(img.cx, 16);
    int cInk = 0;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            bool fAnd = (img.pbAnd[y * 4 + x / 8] >> (7 - x % 8)) & 1,
                 fXor = (img.pbXor[y * 4 + x / 8] >> (7 - x % 8)) & 1;
            BYTE b = img.pbColor[y * 8 + x / 2];
            cInk += !(fAnd && !fXor) && (x % 2 ? b & 0x0F : b >> 4) != 7;  // 7: the face's light grey
        }
    ASSERT_GT(cInk, 0);
    const LONG cy = plat::TestFontHeight() + 6, xLeft = 1, yBottom = 10 + 430 - 1 - cy;
    for (const char *pszProgram : {"sample", "sample-no"}) {
        SCOPED_TRACE(pszProgram);
        apptest::SHOT shot = ShotAtStart(pszProgram);
        ASSERT_EQ(shot.cx, 640);
        for (LONG y = yBottom + 1; y < yBottom + cy - 2; y++)
            EXPECT_EQ(shot.At(xLeft + cy - 2, y), DARK) << "the right edge, row " << y - yBottom;
        for (LONG x = xLeft + 2; x < xLeft + cy - 1; x++)
            EXPECT_EQ(shot.At(x, yBottom + 1), DARK) << "the bottom edge, column " << x - xLeft;
        int cShown = 0;
        for (LONG y = yBottom + 2; y < yBottom + cy - 1; y++)
            for (LONG x = xLeft + 1; x < xLeft + cy - 2; x++)
                cShown += shot.At(x, y) != FACE;
        EXPECT_EQ(cShown, cInk);
    }
}

}  // namespace

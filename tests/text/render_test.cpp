// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <string>
#include <utility>

#include "platform/text/font.h"

using namespace plat;

namespace {

// Checks the text renderer by plotting into a map instead of onto a screen. Draw hands
// FontDrawText the Collect callback and returns the plotted pixels, and the tests compare such
// maps with each other, with the measured width and line box, and with two pictures written as
// text. y grows upwards from the baseline. The FontDraw fixture has to bring the font up before
// Draw or Width is used.
typedef std::map<std::pair<LONG, LONG>, int> PIXELS;  // (x, y) to coverage

// A map holds one entry per position, so what it would hide is counted beside it: positions
// plotted again and plots without coverage.
struct PLOTS {
    PIXELS px;
    int cTwice = 0;
    int cZero = 0;
};

void Collect(void *pv, LONG x, LONG y, BYTE bCoverage)
{
    PLOTS *pp = (PLOTS *)pv;
    // emplace keeps the first coverage when a position comes again, so the second plot shows up in
    // cTwice alone.
    if (!pp->px.emplace(std::make_pair(x, y), bCoverage).second) pp->cTwice++;
    if (bCoverage == 0) pp->cZero++;
}

PLOTS Draw(LONG x, LONG y, const std::string &str, bool fMnemonic)
{
    PLOTS p;
    FontDrawText(x, y, str.data(), (LONG)str.size(), fMnemonic, Collect, &p);
    return p;
}

LONG Width(const std::string &str, bool fMnemonic) { return FontTextWidth(str.data(), (LONG)str.size(), fMnemonic); }

// Rows from the top of the line box, "#" for full coverage, "+" for partial.
std::string Picture(const PIXELS &px, LONG x, LONG yBaseline, LONG cx)
{
    std::string str;
    // Both ends belong to the line box, giving FontAscent() + FontDescent() rows. Pixels outside
    // the box or the cx columns do not appear in the picture.
    for (LONG y = yBaseline + FontAscent() - 1; y >= yBaseline - FontDescent(); y--) {
        for (LONG i = x; i < x + cx; i++) {
            auto it = px.find({i, y});
            str += it == px.end() ? '.' : it->second == 255 ? '#' : '+';
        }
        str += '\n';
    }
    return str;
}

// A failed ASSERT in SetUp keeps the test body from running, so no test draws without a font.
class FontDraw : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FontInit()); }
};

}  // namespace

TEST_F(FontDraw, InkStaysInsideWidthAndLineBox)
{
    // The literal before "b" is split because a hex escape takes every hex digit that follows:
    // \xF3b would be read as one escape.
    std::vector<std::string> astr = {"~Sample",
                                     "S~ave as...",
                                     "Lo~g ~j~p~y",
                                     "Konfigurere",
                                     "a\xF3x\xF3"
                                     "b",
                                     "fj_|\xF4\xF5\x9F",
                                     "\xB3\xC4\xC5\xDB\xDB\xB0\xB1\xB2"};
    for (int b = 0x20; b < 256; b++)
        astr.push_back(std::string(1, (char)b));
    const LONG x = 100, yBaseline = 50;
    for (const std::string &str : astr)
        for (bool fMnemonic : {false, true}) {
            PLOTS p = Draw(x, yBaseline, str, fMnemonic);
            // Measured with the same fMnemonic as the drawing, since a tilde that marks a letter
            // takes no room of its own.
            LONG cx = Width(str, fMnemonic);
            EXPECT_EQ(p.cTwice, 0) << str;
            EXPECT_EQ(p.cZero, 0) << str;
            for (const auto &[pt, bCov] : p.px) {
                EXPECT_GE(pt.first, x) << str;
                EXPECT_LT(pt.first, x + cx) << str;
                EXPECT_GE(pt.second, yBaseline - FontDescent()) << str;
                EXPECT_LT(pt.second, yBaseline + FontAscent()) << str;
            }
        }
}

TEST_F(FontDraw, LineBoxIsReachedByLetters)
{
    // Å reaches the top row and g the bottom one: the box is not padded.
    PLOTS pRing = Draw(0, 0, "\x8F", false);
    PLOTS pG = Draw(0, 0, "g", false);
    // Start values beyond any row of the box: the first pixel replaces them, and a letter without
    // ink leaves them to fail the checks.
    LONG yTop = -100, yBottom = 100;
    for (const auto &[pt, bCov] : pRing.px)
        yTop = std::max(yTop, pt.second);
    for (const auto &[pt, bCov] : pG.px)
        yBottom = std::min(yBottom, pt.second);
    EXPECT_EQ(yTop, FontAscent() - 1);
    EXPECT_EQ(yBottom, -FontDescent());
}

TEST_F(FontDraw, EveryGraphicCharacterHasItsOwnInk)
{
    // A character missing from the face would show as the face's one
    // "missing" box, alike for all of them. Capital I and small l are the
    // same bar in this face at this size.
    std::map<PIXELS, int> mapSeen;
    // 0xFF is left out because it is blank like the space, which is checked after the loop.
    for (int b = 0x21; b < 0xFF; b++) {
        PLOTS p = Draw(0, 0, std::string(1, (char)b), false);
        EXPECT_FALSE(p.px.empty()) << std::hex << "byte 0x" << b;
        auto [it, fNew] = mapSeen.emplace(p.px, b);
        // 'I' (0x49) comes before 'l' (0x6C), so the bar is stored under 'I' and only 'l' needs
        // the exemption. A third character with that shape would still fail.
        if (b != 'l') {
            EXPECT_TRUE(fNew) << std::hex << "byte 0x" << b << " looks like 0x" << it->second;
        }
    }
    EXPECT_TRUE(Draw(0, 0, " ", false).px.empty());
    EXPECT_TRUE(Draw(0, 0, "\xFF", false).px.empty());
    EXPECT_GT(Width(" ", false), 0);
    EXPECT_EQ(Width("\xFF", false), Width(" ", false));
}

TEST_F(FontDraw, LessOrEqualAndOSlashShowAsThemselves)
{
    static const struct {
        PCSZ psz;
        PCSZ pszPicture;
    } s_acases[] = {
        {"\xF3",  // ≤
         "........\n"
         "........\n"
         "........\n"
         "........\n"
         ".....##.\n"
         "..###...\n"
         ".##.....\n"
         "...####.\n"
         "........\n"
         ".######.\n"
         "........\n"
         "........\n"},
        {"\x9B",  // ø
         ".......\n"
         ".......\n"
         ".......\n"
         ".......\n"
         "..####.\n"
         ".#..##.\n"
         ".#.#.#.\n"
         ".##..#.\n"
         ".##.##.\n"
         ".####..\n"
         ".......\n"
         ".......\n"},
    };
    for (const auto &c : s_acases) {
        PIXELS px = Draw(0, 0, c.psz, false).px;
        // Rules out a plain character standing in for the real one. The pictures hold no "+", so
        // each inked pixel must also have full coverage.
        for (PCSZ pszOther : {"?", "<", "=", "o", "0", "O"})
            EXPECT_NE(px, Draw(0, 0, pszOther, false).px) << pszOther;
        EXPECT_EQ(Picture(px, 0, 0, Width(c.psz, false)), c.pszPicture);
    }
}

TEST_F(FontDraw, TextContinuesSeamlesslyAtItsWidth)
{
    // With mnemonics on, no split falls between a tilde and its letter: a tilde at the end of the
    // left part would mark nothing, and the joined halves would lack the underline.
    static const struct {
        PCSZ pszLeft;
        PCSZ pszRight;
        bool fMnemonic;
    } s_acases[] = {
        {"Type ", "search:", false},
        {"Konfig", "urere", false},
        {"f", "j", false},
        {"a\xF3",
         "x\xF3"
         "b",
         false},
        {"S\x9B", "k", false},
        {"~S", "ample", true},
        {"S", "~ave as...", true},
        {"~", "Sample", false},
        {"\xC4\xC5", "\xC4\xDB", false},
    };
    const LONG x = 13, yBaseline = 7;
    for (const auto &c : s_acases) {
        std::string strLeft = c.pszLeft, strRight = c.pszRight;
        PLOTS pWhole = Draw(x, yBaseline, strLeft + strRight, c.fMnemonic);
        PLOTS pLeft = Draw(x, yBaseline, strLeft, c.fMnemonic);
        PLOTS pRight = Draw(x + Width(strLeft, c.fMnemonic), yBaseline, strRight, c.fMnemonic);
        // insert refuses a position that both halves plot. Equality with the whole string then
        // shows that no pixel is lost, added or given another coverage at the seam.
        PIXELS pxJoined = pLeft.px;
        for (const auto &entry : pRight.px)
            EXPECT_TRUE(pxJoined.insert(entry).second) << strLeft << "|" << strRight << " overlap";
        EXPECT_EQ(pWhole.px, pxJoined) << strLeft << "|" << strRight;
    }
}

TEST_F(FontDraw, PositionOnlyMovesTheText)
{
    // The expected map is the drawing at the origin shifted by (-7, +300), so a pixel at (0, -2)
    // must turn up at (-7, 298). Negative x must not clip the text.
    PIXELS pxHere = Draw(0, 0, "~Konfigurere...", true).px;
    PIXELS pxMoved;
    for (const auto &[pt, bCov] : pxHere)
        pxMoved[{pt.first - 7, pt.second + 300}] = bCov;
    EXPECT_EQ(Draw(-7, 300, "~Konfigurere...", true).px, pxMoved);
}

TEST_F(FontDraw, UnderlineLiesUnderExactlyTheMnemonicLetter)
{
    static const struct {
        PCSZ psz;
        PCSZ pszShown;
        // Counted after the tildes are resolved: in "a~~b~c" the c is byte 5, but in "a~bc" it is
        // character 3.
        int iLetter;  // in pszShown
    } s_acases[] = {
        {"~Sample", "Sample", 0},
        {"S~ave as...", "Save as...", 1},
        {"Lo~g", "Log", 2},  // a descender under the line
        {"~Konfigurere...", "Konfigurere...", 0},
        {"Hel~p", "Help", 3},
        {"a~~b~c", "a~bc", 3},
    };
    const LONG x = 20, yBaseline = 30;
    const LONG yLine = yBaseline - 2;
    for (const auto &c : s_acases) {
        std::string strShown = c.pszShown;
        // The widths of the text before and through the letter bound the line, so it spans the
        // letter's whole advance, not just its ink.
        LONG xLetter = x + Width(strShown.substr(0, c.iLetter), false);
        LONG xAfter = x + Width(strShown.substr(0, c.iLetter + 1), false);
        ASSERT_LT(xLetter, xAfter) << c.psz;
        // The plain text, with the line's row under the letter fully covered.
        PIXELS pxExpected = Draw(x, yBaseline, strShown, false).px;
        // Assignment replaces partial coverage where the g crosses the line. As cTwice must stay
        // 0, the renderer has to merge letter and line and plot such a pixel once.
        for (LONG i = xLetter; i < xAfter; i++)
            pxExpected[{i, yLine}] = 255;
        PLOTS p = Draw(x, yBaseline, c.psz, true);
        EXPECT_EQ(p.cTwice, 0) << c.psz;
        EXPECT_EQ(p.px, pxExpected) << c.psz;
    }
}

TEST_F(FontDraw, TildesWithoutMnemonicsAreDrawn)
{
    // With mnemonics on, a doubled tilde draws one tilde and a trailing one draws nothing. With
    // them off, a tilde is an ordinary character.
    EXPECT_EQ(Draw(0, 0, "a~~b", true).px, Draw(0, 0, "a~b", false).px);
    EXPECT_EQ(Draw(0, 0, "ab~", true).px, Draw(0, 0, "ab", false).px);
    EXPECT_NE(Draw(0, 0, "~S", false).px, Draw(0, 0, "S", false).px);
}

TEST_F(FontDraw, OnlyCchCharactersAreDrawn)
{
    PLOTS p;
    FontDrawText(0, 0, "Sample", 3, false, Collect, &p);
    EXPECT_EQ(p.px, Draw(0, 0, "Sam", false).px);
    // One PLOTS collects all three calls, so ink from a zero count, a negative count or a null
    // string fails the check.
    PLOTS pNone;
    FontDrawText(0, 0, "Sample", 0, false, Collect, &pNone);
    FontDrawText(0, 0, "Sample", -4, false, Collect, &pNone);
    FontDrawText(0, 0, nullptr, 4, false, Collect, &pNone);
    EXPECT_TRUE(pNone.px.empty());
    FontDrawText(0, 0, "Sample", 6, false, nullptr, nullptr);  // no plot function: nothing happens
}

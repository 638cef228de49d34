// SPDX-License-Identifier: GPL-3.0-or-later
// Labels and group boxes: where their text goes, that a group box paints only
// its outline and caption, and what each control answers WM_QUERYDLGCODE.
#include "platform/controls/classes.h"
#include "platform/text/font.h"
#include "tests/controls/fixture.h"

namespace ctltest {
namespace {

using plat::TestPixel;

// Makes controls with Make, lets them paint with Idle, then reads single pixels or scans small
// areas of the desktop for ink. Coordinates grow upwards from the lower left, so a control's
// caption lies just below y + cy. A painting test needs Idle between a change and the pixels it
// reads. The last test reads no pixels: it sends a message to each control and compares the
// answer.
class StaticTest : public ControlTest {};

constexpr uint32_t BLUE = 0x0000FF;

// The first column from xLeft to xRight with a dark pixel between two rows.
LONG FirstInkColumn(LONG xLeft, LONG xRight, LONG yBottom, LONG yTop)
{
    // Columns form the outer loop, so the result is the leftmost ink whatever its row. Both ranges
    // leave out their upper end.
    for (LONG x = xLeft; x < xRight; x++)
        for (LONG y = yBottom; y < yTop; y++)
            if (IsInk(TestPixel(x, y))) return x;
    return -1;
}

bool AnyInk(LONG xLeft, LONG xRight, LONG yBottom, LONG yTop)
{
    return FirstInkColumn(xLeft, xRight, yBottom, yTop) >= 0;
}

TEST_F(StaticTest, GroupBoxPaintsOnlyItsOutlineAndCaption)
{
    // A blue window underneath stands for a pane drawn inside the box.
    pmtest::MakeWindow(hwndOwner, 140, 205, 490, 175, CLR_BLUE);
    HWND hwnd = Make(WC_STATIC, "Digital", 0x80000002, 140, 205, 490, 175, 161);
    Idle();
    const LONG yTop = 205 + 175, cxCaption = plat::FontTextWidth("Digital", 7, false);
    // The second round sees what the invalidation at the end of the first one painted, so a
    // repaint that filled the inside of the box would fail here.
    for (int iPass = 0; iPass < 2; iPass++) {
        std::string str = iPass ? "after a repaint" : "first paint";
        EXPECT_EQ(TestPixel(300, 300), BLUE) << str;
        EXPECT_EQ(TestPixel(142, 300), BLUE) << str << ": just inside the outline";
        EXPECT_EQ(TestPixel(140, 300), 0x808080u) << str << ": the outline's dark line";
        // The box covers columns 140 to 140 + 490 - 1 = 629.
        EXPECT_EQ(TestPixel(629, 300), 0xFFFFFFu) << str << ": the outline's light line";
        EXPECT_TRUE(AnyInk(146, 146 + cxCaption, yTop - plat::FontHeight(), yTop)) << str << ": the caption";
        EXPECT_EQ(TestPixel(146 + cxCaption + 10, yTop - 2), BLUE) << str << ": beside the caption";
        WinInvalidateRect(hwnd, nullptr, FALSE);
        Idle();
    }
    // A shorter caption must not leave the end of the longer one behind.
    WinSetWindowText(hwnd, "D");
    Idle();
    LONG cxD = plat::FontTextWidth("D", 1, false);
    // The scan starts 3 pixels after the new caption and ends where the old one ended, so it
    // covers just the part that had to be cleared.
    EXPECT_FALSE(AnyInk(146 + cxD + 3, 146 + cxCaption, yTop - plat::FontHeight() + 1, yTop - 1));
}

TEST_F(StaticTest, GroupBoxCaptionKeepsItsLeadingBlanks)
{
    Make(WC_STATIC, "  0  1  *", 0x80000002, 18, 18, 90, 185, 158);
    Make(WC_STATIC, "0  1  *", 0x80000002, 218, 18, 90, 185, 159);
    Idle();
    LONG xBlanks = FirstInkColumn(18, 100, 203 - plat::FontHeight(), 203);
    LONG xPlain = FirstInkColumn(218, 300, 203 - plat::FontHeight(), 203);
    ASSERT_GE(xPlain, 0);
    // The boxes stand 200 apart, so each position is taken relative to its own left edge before
    // comparing.
    EXPECT_EQ(xBlanks - 18, xPlain - 218 + plat::FontTextWidth("  ", 2, false));
}

TEST_F(StaticTest, TextStandsAtTheLeftAndTopAndShowsATilde)
{
    Make(WC_STATIC, "a:", 0x80000001, 18, 243, 16, 25, 800);
    Make(WC_STATIC, "~", 0x80000001, 100, 243, 16, 25, 801);
    Idle();
    LONG yTop = 243 + 25;
    EXPECT_TRUE(AnyInk(18, 34, yTop - plat::FontHeight(), yTop));
    EXPECT_FALSE(AnyInk(18, 34, 243, yTop - plat::FontHeight()));
    // FirstInkColumn's -1 for no ink would pass here too; the AnyInk check of the same columns
    // above covers that case.
    EXPECT_LE(FirstInkColumn(18, 34, 243, yTop), 19);
    EXPECT_TRUE(AnyInk(100, 116, 243, yTop)) << "a label's ~ is a character, not a mnemonic mark";
}

TEST_F(StaticTest, EachControlTellsItsKind)
{
    struct CASE {
        PCSZ pszClass;
        ULONG flStyle;
        ULONG ulCode;
    };
    // The first two rows differ only in the style bit 0x400, which must add DLGC_DEFAULT to the
    // answer.
    const CASE aCases[] = {
        {WC_BUTTON, 0x80020000, DLGC_PUSHBUTTON},   {WC_BUTTON, 0x80020400, DLGC_PUSHBUTTON | DLGC_DEFAULT},
        {WC_BUTTON, 0x80030004, DLGC_RADIOBUTTON},  {WC_STATIC, 0x80010001, DLGC_STATIC},
        {WC_STATIC, 0x80010002, DLGC_STATIC},       {WC_ENTRYFIELD, 0x8002000C, DLGC_ENTRYFIELD},
        {WC_SCROLLBAR, 0x80002004, DLGC_SCROLLBAR}, {WC_SLIDER, 0x80000018, DLGC_SLIDER},
    };
    for (const CASE &c : aCases) {
        HWND hwnd = Make(c.pszClass, "", c.flStyle, 10, 10, 100, 20, 1);
        EXPECT_EQ(LONGFROMMR(WinSendMsg(hwnd, WM_QUERYDLGCODE, MPVOID, MPVOID)), c.ulCode)
            << c.pszClass << " style " << std::hex << c.flStyle;
        // The next control takes the same place and id, so this one goes first.
        WinDestroyWindow(hwnd);
    }
}

}  // namespace
}  // namespace ctltest

// SPDX-License-Identifier: GPL-3.0-or-later
// Entry fields: editing with the keyboard and the mouse, the text limit, the
// window text, the notifications, and where the text and the caret show.
#include <cstring>

#include "tests/controls/fixture.h"

namespace ctltest {
namespace {

using plat::TestClick;
using plat::TestKey;
using plat::TestMouseMove;
using plat::TestPixel;
using plat::TestPress;
using plat::TestRelease;
using plat::TestType;

// Drives entry field windows with synthetic keys and mouse input, then checks the text, the
// selection, the owner's notifications and the pixels drawn. A test creates a field with
// MakeField, gives it the focus by call or by click, feeds it through Input, and reads the result
// back with Text and Sel or with CaretColumn. Input ends with Idle, so the checks after it see
// settled state. The owner's message log keeps growing during a test, so the notification tests
// call TakeNotes after set-up to drop the messages of creation and focus.
constexpr USHORT ID_FIELD = 802;
constexpr ULONG FIELD_STYLE = 0x8000000C;  // WS_VISIBLE, ES_MARGIN, ES_AUTOSCROLL
// A wide field; its text starts 3 pixels in from the left edge (border and margin).
constexpr LONG FX = 200, FY = 300, FCX = 160, FCY = 22, TEXT_X = FX + 3;
// The boundary after n digits lies at TEXT_X + n * DIGIT_CX, for example 203 + 2 * 6 = 215 after
// the second; click targets and caret columns are computed from this.
constexpr LONG DIGIT_CX = 6;  // every digit of the UI font is this wide

class EntryFieldTest : public ControlTest {
protected:
    // The y position and height are fixed at FY and FCY because CaretColumn scans rows counted
    // from FY; a field placed elsewhere would not be found by it.
    HWND MakeField(PCSZ pszText, ULONG flStyle = FIELD_STYLE, LONG x = FX, LONG cx = FCX)
    {
        HWND hwnd = Make(WC_ENTRYFIELD, pszText, flStyle, x, FY, cx, FCY, ID_FIELD);
        Idle();
        return hwnd;
    }
    static std::string Text(HWND hwnd)
    {
        // Holds 99 characters and the terminator, well above the 40 characters that the longest
        // test types.
        char sz[100];
        WinQueryWindowText(hwnd, sizeof sz, sz);
        return sz;
    }
    static std::pair<int, int> Sel(HWND hwnd)
    {
        // EM_QUERYSEL returns both offsets in one 32-bit value, the start in the low word and the
        // end in the high word. With nothing selected the two are equal and give the cursor
        // position.
        MRESULT mr = WinSendMsg(hwnd, EM_QUERYSEL, MPVOID, MPVOID);
        return {(int)(LONGFROMMR(mr) & 0xFFFF), (int)(LONGFROMMR(mr) >> 16)};
    }
    // Keys are written "#Name"; anything else is typed.
    void Input(const std::vector<std::string> &a)
    {
        // A leading '#' makes the whole string one key name, passed on without the '#', so text
        // that starts with '#' cannot be typed this way. Idle runs once, after the last string.
        for (const std::string &s : a)
            if (s[0] == '#')
                EXPECT_TRUE(TestKey(s.c_str() + 1)) << s;
            else
                TestType(s.c_str());
        Idle();
    }
};

// The desktop column of the caret, a full-height black line inside the
// border of a field from xLeft to xRight, or -1.
LONG CaretColumn(LONG xLeft, LONG xRight)
{
    // The first two and last two columns are skipped to keep the border out. A column counts when
    // its twelve rows, FY + 5 to FY + 16, are pure black, and the leftmost such column wins.
    for (LONG x = xLeft + 2; x < xRight - 2; x++) {
        bool fLine = true;
        for (LONG y = FY + 5; y <= FY + 16 && fLine; y++)
            fLine = TestPixel(x, y) == 0;
        if (fLine) return x;
    }
    return -1;
}

TEST_F(EntryFieldTest, KeyboardEditing)
{
    // The input starts after the field has received the focus, which already selects any initial
    // text.
    struct CASE {
        const char *pszScenario;
        const char *pszInitial;
        std::vector<std::string> input;
        const char *pszExpected;
        std::pair<int, int> sel;
    };
    // Because the focus selects everything, cases that need a bare cursor begin with Home or End,
    // while "#Left" alone collapses the selection 0 to 4 of "abcd" to 0, so Z gives "Zabcd". In
    // the Shift+Right case the cursor goes to 1, the selection grows to 1 to 3, and X replaces
    // "bc", leaving "aXd" with the cursor at 2. In the last case three two-byte UTF-8 letters
    // become three single bytes, so the cursor stands at 3.
    const CASE aCases[] = {
        {"typing into an empty field", "", {"12"}, "12", {2, 2}},
        {"typing replaces the text the focus selected", "abc", {"x"}, "x", {1, 1}},
        {"Backspace at the end", "abc", {"#End", "#Backspace"}, "ab", {2, 2}},
        {"Delete at the start", "abc", {"#Home", "#Delete"}, "bc", {0, 0}},
        {"Backspace at the start", "abc", {"#Home", "#Backspace"}, "abc", {0, 0}},
        {"Delete at the end", "abc", {"#End", "#Delete"}, "abc", {3, 3}},
        {"Shift+Right selects, typing replaces",
         "abcd",
         {"#Home", "#Right", "#Shift+Right", "#Shift+Right", "X"},
         "aXd",
         {2, 2}},
        {"Shift+Home selects back to the start", "abcd", {"#End", "#Left", "#Shift+Home", "#Delete"}, "d", {0, 0}},
        {"Shift+Left then Shift+Right undoes it", "abcd", {"#End", "#Shift+Left", "#Shift+Right"}, "abcd", {4, 4}},
        {"Left ends a selection at its start", "abcd", {"#Left", "Z"}, "Zabcd", {1, 1}},
        {"Right ends a selection at its end", "abcd", {"#Right", "Z"}, "abcdZ", {5, 5}},
        {"Backspace takes the selection", "abcd", {"#Backspace"}, "", {0, 0}},
        {"Left at the start stays", "ab", {"#Home", "#Left", "#Left", "1"}, "1ab", {1, 1}},
        {"Space is typed as a blank", "", {"a b", "#Space"}, "a b ", {4, 4}},
        {"letters of code page 865", "", {"\xC3\xA6\xC3\xB8\xC3\xA5"}, "\x91\x9B\x86", {3, 3}},
    };
    for (const CASE &c : aCases) {
        // A new window for each case keeps the selection and focus state of one case out of the
        // next.
        HWND hwnd = MakeField(c.pszInitial);
        WinSetFocus(HWND_DESKTOP, hwnd);
        Input(c.input);
        EXPECT_EQ(Text(hwnd), c.pszExpected) << c.pszScenario;
        EXPECT_EQ(Sel(hwnd), c.sel) << c.pszScenario;
        WinDestroyWindow(hwnd);
    }
}

TEST_F(EntryFieldTest, OwnerHearsOfFocusAndOfEveryChange)
{
    HWND hwnd = MakeField("");
    HWND hwndOther = Make(WC_BUTTON, "Search", 0x80020000, 400, 300, 40, 30, 150);
    Idle();
    // Drops what the owner heard while the two controls were created, so the list below starts
    // with the click.
    TakeNotes();
    TestClick(TEXT_X, FY + 10);
    // Typing gives two changes. Home, Backspace at the start and Left give none; Delete then
    // removes the "a", which is the third change and leaves "b".
    Input({"ab", "#Home", "#Backspace", "#Left", "#Delete"});
    // The middle of the button at 400, 300. The field loses the focus on the press, so
    // EN_KILLFOCUS comes before the button's command.
    TestClick(420, 315);
    Idle();
    ULONG h = hwnd;
    EXPECT_NOTES("click, type two, two keys that change nothing, one that does, click away", TakeNotes(),
                 (std::vector<NOTE>{Control(ID_FIELD, EN_SETFOCUS, h), Control(ID_FIELD, EN_CHANGE, h),
                                    Control(ID_FIELD, EN_CHANGE, h), Control(ID_FIELD, EN_CHANGE, h),
                                    Control(ID_FIELD, EN_KILLFOCUS, h), Command(150, true)}));
    EXPECT_EQ(Text(hwnd), "b");
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwndOther);
}

TEST_F(EntryFieldTest, TextLimit)
{
    HWND hwnd = MakeField("");
    WinSetFocus(HWND_DESKTOP, hwnd);
    // Must be at least ENTRYFIELD_DEFAULT_LIMIT characters long, since the expected string is
    // built from that many characters of it.
    const char *psz40 = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    Input({psz40});
    EXPECT_EQ(Text(hwnd), std::string(psz40, ENTRYFIELD_DEFAULT_LIMIT));

    WinSendMsg(hwnd, EM_SETTEXTLIMIT, MPFROMSHORT(4), MPVOID);
    // Empties the field so that the new limit is counted from zero: "1234" goes in, "5" and "6"
    // are refused.
    WinSetWindowText(hwnd, "");
    Input({"123456"});
    EXPECT_EQ(Text(hwnd), "1234");
    // At the limit a typed character can still replace a selection.
    Input({"#Shift+Left", "9"});
    EXPECT_EQ(Text(hwnd), "1239");
}

TEST_F(EntryFieldTest, QueryTextCutsToTheBuffer)
{
    HWND hwnd = MakeField("");
    WinSetFocus(HWND_DESKTOP, hwnd);
    Input({"0x1FF"});
    char sz[5];
    // Filling the buffer first makes a missing terminator show, as no zero byte would be there by
    // chance.
    memset(sz, 'z', sizeof sz);
    // The size includes the terminator, so 5 bytes take four characters and the return value
    // counts just those four. The length query below still reports the full five.
    EXPECT_EQ(WinQueryWindowText(hwnd, 5, sz), 4);
    EXPECT_STREQ(sz, "0x1F");
    EXPECT_EQ(WinQueryWindowTextLength(hwnd), 5);
}

TEST_F(EntryFieldTest, SetWindowTextReplacesTheTextAndPutsTheCursorAtTheStart)
{
    HWND hwnd = MakeField("old");
    WinSetFocus(HWND_DESKTOP, hwnd);
    Idle();
    // Without this the EN_SETFOCUS from the focus call would head the list.
    TakeNotes();
    WinSetWindowText(hwnd, "77");
    EXPECT_EQ(Sel(hwnd), std::make_pair(0, 0));
    // With the cursor at 0 and nothing selected, the digit goes in front of "77". Were the text
    // selected instead, the result would be "1".
    Input({"1"});
    EXPECT_EQ(Text(hwnd), "177");
    ULONG h = hwnd;
    EXPECT_NOTES("WinSetWindowText, then a typed character", TakeNotes(),
                 (std::vector<NOTE>{Control(ID_FIELD, EN_CHANGE, h), Control(ID_FIELD, EN_CHANGE, h)}));
}

TEST_F(EntryFieldTest, MousePlacesTheCursorAndSelects)
{
    struct CASE {
        const char *pszScenario;
        LONG xPress, xRelease;
        const char *pszExpected;  // after typing "x"
    };
    // The typed "x" shows where the cursor or the selection ended up. The first click, at 216, is
    // nearest the boundary at 215, after two digits. The drag from 209 to 221 spans boundaries 1
    // to 3, so "23" is replaced. The backward drag ends left of the window, and the selection
    // stops at offset 0, taking "12".
    const CASE aCases[] = {
        {"click between the second and third digit", TEXT_X + 2 * DIGIT_CX + 1, TEXT_X + 2 * DIGIT_CX + 1, "12x34"},
        {"click on the left half of the first digit", TEXT_X + 2, TEXT_X + 2, "x1234"},
        {"click beyond the end", FX + FCX - 10, FX + FCX - 10, "1234x"},
        {"drag over two digits", TEXT_X + DIGIT_CX, TEXT_X + 3 * DIGIT_CX, "1x4"},
        {"drag backwards out of the field", TEXT_X + 2 * DIGIT_CX, FX - 30, "x34"},
    };
    for (const CASE &c : aCases) {
        HWND hwnd = MakeField("1234");
        TestPress(c.xPress, FY + 10);
        // Goes halfway only, so the selection has to be extended to its final end by the release.
        // For a plain click it is the same point as the press.
        TestMouseMove((c.xPress + c.xRelease) / 2, FY + 10);
        TestRelease(c.xRelease, FY + 10);
        Input({"x"});
        EXPECT_EQ(Text(hwnd), c.pszExpected) << c.pszScenario;
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwnd) << c.pszScenario;
        WinDestroyWindow(hwnd);
    }
}

TEST_F(EntryFieldTest, DialogAndFrameKeysBubbleUp)
{
    HWND hwnd = MakeField("5");
    WinSetFocus(HWND_DESKTOP, hwnd);
    Idle();
    TakeNotes();
    Input({"#Tab", "#Shift+Tab", "#Enter", "#Esc", "#Alt+x", "#Up", "#F1"});
    std::vector<ULONG> a = BubbledKeys();
    // Stops the test on a wrong count, since the loop and a[4] below index by position.
    ASSERT_EQ(a.size(), 7u);
    // The high word of mp2 is the virtual key. Alt+x has none, hence the 0, and is recognised by
    // its character in the low byte instead. Shift+Tab arrives as VK_BACKTAB.
    const USHORT avk[] = {VK_TAB, VK_BACKTAB, VK_ENTER, VK_ESC, 0, VK_UP, VK_F1};
    for (size_t i = 0; i < a.size(); i++)
        EXPECT_EQ(a[i] >> 16, (ULONG)avk[i]) << "key " << i;
    EXPECT_EQ(a[4] & 0xFF, (ULONG)'x');
    EXPECT_EQ(Text(hwnd), "5");
}

TEST_F(EntryFieldTest, DisabledFieldTakesNoInput)
{
    HWND hwnd = MakeField("5", FIELD_STYLE | WS_DISABLED);
    TestClick(TEXT_X, FY + 10);
    Idle();
    EXPECT_NE(WinQueryFocus(HWND_DESKTOP), hwnd);
    // The click has been refused by now; this also tries to give the focus by call before typing,
    // so the text must survive both routes.
    WinSetFocus(HWND_DESKTOP, hwnd);
    Input({"9", "#Backspace"});
    EXPECT_EQ(Text(hwnd), "5");
}

TEST_F(EntryFieldTest, CaretStaysInSightAsTheTextScrolls)
{
    // The program's field: 35 pixels wide, right-aligned, with ES_AUTOSCROLL.
    const LONG x = 38, cx = 35;
    // Style 0x8000000E is FIELD_STYLE with the right-alignment bit added.
    HWND hwnd = MakeField("", 0x8000000E, x, cx);
    WinSetFocus(HWND_DESKTOP, hwnd);
    Input({"1"});
    EXPECT_EQ(CaretColumn(x, x + cx), x + cx - 4) << "right-aligned, the caret at the right end";
    // Twelve digits need 72 pixels in a field of 35, so the text has to scroll. The caret may then
    // sit up to one digit short of the right end, at x 63 or beyond.
    Input({"23456789012"});
    LONG xCaret = CaretColumn(x, x + cx);
    EXPECT_GE(xCaret, x + cx - 4 - DIGIT_CX) << "twelve digits, typed at the end";
    Input({"#Home"});
    // The same inset of 3 pixels as TEXT_X has: the start of the text is back in view.
    EXPECT_EQ(CaretColumn(x, x + cx), x + 3) << "Home";
    Input({"#End"});
    EXPECT_EQ(CaretColumn(x, x + cx), xCaret) << "End";
    WinSetFocus(HWND_DESKTOP, NULLHANDLE);
    Idle();
    // The digits are still shown here, so this also confirms that CaretColumn does not take a
    // digit for the caret.
    EXPECT_EQ(CaretColumn(x, x + cx), -1) << "no caret without the focus";
}

TEST_F(EntryFieldTest, LeftAlignedTextStartsAtTheLeft)
{
    HWND hwnd = MakeField("", FIELD_STYLE, 38, 35);
    WinSetFocus(HWND_DESKTOP, hwnd);
    Input({"1"});
    // One digit past the inset: 38 + 3 + 6 = 47, against 69 for the right-aligned field of the
    // same size.
    EXPECT_EQ(CaretColumn(38, 38 + 35), 38 + 3 + DIGIT_CX);
}

}  // namespace
}  // namespace ctltest

// SPDX-License-Identifier: GPL-3.0-or-later
// Push buttons and auto radio buttons: what the owner is told, the radio
// groups of the main window, the keyboard, and a look at the pixels.
#include <set>

#include "tests/controls/fixture.h"
#include "tests/controls/layout.h"

namespace ctltest {
namespace {

using plat::TestClick;
using plat::TestKey;
using plat::TestMouseMove;
using plat::TestPixel;
using plat::TestPress;
using plat::TestRelease;

class ButtonTest : public ControlTest {};

// The "~Sample" button of the main window: x 18, y 210, 70 x 30.
constexpr LONG PUSH_X = 53, PUSH_Y = 225;

// Runs each scenario on a new button and compares all that the owner was told. The flag in Command
// is true when the mouse caused the command and false for the keyboard or BM_CLICK.
TEST_F(ButtonTest, PushButtonTellsItsOwnerOnlyOfAWholeClick)
{
    // The scenarios are lambdas without captures, so that they convert to a plain function
    // pointer; each gets the button's handle as its argument.
    struct CASE {
        const char *pszScenario;
        void (*pfn)(HWND hwnd);
        std::vector<NOTE> expected;
    };
    const CASE aCases[] = {
        {"click", [](HWND) { TestClick(PUSH_X, PUSH_Y); }, {Command(ID_SAMPLE, true)}},
        {"press, release outside",
         [](HWND) {
             // The point 300, 400 is well outside the button, which covers x 18 to 87 and y 210 to
             // 239. Letting go there must cancel the click.
             TestPress(PUSH_X, PUSH_Y);
             TestRelease(300, 400);
         },
         {}},
        {"press, out and back in, release",
         [](HWND) {
             TestPress(PUSH_X, PUSH_Y);
             // Leaving the button does not end the press. The release at 73, 215 is inside again,
             // so it counts as a whole click even though it is not where the press began.
             TestMouseMove(300, 400);
             TestRelease(PUSH_X + 20, PUSH_Y - 10);
         },
         {Command(ID_SAMPLE, true)}},
        {"Space while focused",
         [](HWND hwnd) {
             // Keys go to the window with the focus, so it has to be set before Space is sent.
             WinSetFocus(HWND_DESKTOP, hwnd);
             TestKey("Space");
         },
         {Command(ID_SAMPLE, false)}},
        {"BM_CLICK", [](HWND hwnd) { WinSendMsg(hwnd, BM_CLICK, MPVOID, MPVOID); }, {Command(ID_SAMPLE, false)}},
        {"disabled, clicked",
         [](HWND hwnd) {
             WinEnableWindow(hwnd, FALSE);
             TestClick(PUSH_X, PUSH_Y);
         },
         {}},
        {"disabled, BM_CLICK",
         [](HWND hwnd) {
             WinEnableWindow(hwnd, FALSE);
             WinSendMsg(hwnd, BM_CLICK, MPVOID, MPVOID);
         },
         {}},
    };
    for (const CASE &c : aCases) {
        // A button per scenario keeps one case's focus or disabled state from reaching the next.
        HWND hwnd = Make(WC_BUTTON, "~Sample", 0x80020000, 18, 210, 70, 30, ID_SAMPLE);
        Idle();
        // Drops whatever creating the button reported, so that only the scenario's own notes are
        // compared.
        TakeNotes();
        c.pfn(hwnd);
        Idle();
        EXPECT_NOTES(c.pszScenario, TakeNotes(), c.expected);
        WinDestroyWindow(hwnd);
        Idle();
    }
}

TEST_F(ButtonTest, ClickFocusesAnEnabledButtonOnly)
{
    HWND hwnd = Make(WC_BUTTON, "~Sample", 0x80020000, 18, 210, 70, 30, ID_SAMPLE);
    HWND hwndOff = Make(WC_BUTTON, "Search", 0xC0020000, 93, 210, 40, 30, ID_SEARCH);
    TestClick(PUSH_X, PUSH_Y);
    Idle();
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwnd);
    // This point is on the second button, which covers x 93 to 132. The focus must stay where the
    // first click put it.
    TestClick(110, 225);
    Idle();
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwnd);
    EXPECT_NE(WinQueryFocus(HWND_DESKTOP), hwndOff);
}

// The focused button passes these keys on without acting: three keys arrive at the owner, in the
// order typed, and no command comes with them. That includes Enter and Alt+s, although "s" is this
// button's own mnemonic.
TEST_F(ButtonTest, KeysAButtonDoesNotUseReachTheOwner)
{
    HWND hwnd = Make(WC_BUTTON, "~Sample", 0x80020000, 18, 210, 70, 30, ID_SAMPLE);
    WinSetFocus(HWND_DESKTOP, hwnd);
    Idle();
    TakeNotes();
    TestKey("Tab");
    TestKey("Enter");
    TestKey("Alt+s");
    Idle();
    std::vector<ULONG> a = BubbledKeys();
    ASSERT_EQ(a.size(), 3u);
    // The virtual key is in the upper 16 bits of the recorded value, the character in the low
    // byte.
    EXPECT_EQ(a[0] >> 16, (ULONG)VK_TAB);
    EXPECT_EQ(a[1] >> 16, (ULONG)VK_ENTER);
    EXPECT_EQ(a[2] & 0xFF, (ULONG)'s');
    EXPECT_TRUE(TakeNotes().empty());
}

TEST_F(ButtonTest, MnemonicMatchesTheMarkedLetterInEitherCase)
{
    HWND hwnd = Make(WC_BUTTON, "~Sample", 0x80020000, 18, 210, 70, 30, ID_SAMPLE);
    HWND hwndPlain = Make(WC_BUTTON, "Search", 0x80020000, 93, 210, 40, 30, ID_SEARCH);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(hwnd, WM_MATCHMNEMONIC, MPFROMSHORT('s'), MPVOID)));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(hwnd, WM_MATCHMNEMONIC, MPFROMSHORT('S'), MPVOID)));
    // "a" is in the text but has no tilde before it. The plain "Search" below does not even match
    // its first letter, since nothing in it is marked.
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(hwnd, WM_MATCHMNEMONIC, MPFROMSHORT('a'), MPVOID)));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(hwndPlain, WM_MATCHMNEMONIC, MPFROMSHORT('s'), MPVOID)));
}

TEST_F(ButtonTest, PushButtonLooksPressedWhileHeldAndDefaultHasAThickerBorder)
{
    Make(WC_BUTTON, "~Sample", 0x80020000, 18, 210, 70, 30, ID_SAMPLE);
    Make(WC_BUTTON, "OK", 0x80020400, 93, 210, 40, 30, ID_SEARCH);
    Idle();
    // One pixel in from the top-left corner of the outline: the bevel's white,
    // or on the default button its second black line.
    EXPECT_EQ(TestPixel(19, 238), 0xFFFFFFu);
    // Halfway up the left edge, on the black outline itself. The default button's second line
    // pushes its bevel one pixel further in, so white is looked for at 95, 237 rather than 94,
    // 238.
    EXPECT_EQ(TestPixel(18, 225), 0x000000u);
    EXPECT_EQ(TestPixel(94, 238), 0x000000u);
    EXPECT_EQ(TestPixel(95, 237), 0xFFFFFFu);
    TestPress(PUSH_X, PUSH_Y);
    Idle();
    // While the button is held, the white bevel pixel turns grey; it must be white again after the
    // release.
    EXPECT_EQ(TestPixel(19, 238), 0x808080u);
    TestRelease(PUSH_X, PUSH_Y);
    Idle();
    EXPECT_EQ(TestPixel(19, 238), 0xFFFFFFu);
}

// ---- radio buttons in the main window's layout ----

class RadioTest : public ControlTest {
protected:
    // The base class's set-up runs first because hwndOwner comes from there. Notes from creating
    // the controls are dropped, so each test starts with an empty list.
    void SetUp() override
    {
        ControlTest::SetUp();
        m = CreateMainControls(hwndOwner);
        Idle();
        TakeNotes();
    }
    // Asks each window for its own check state instead of working it out from the clicks, so a
    // button wrongly left checked in another group shows up too.
    std::set<USHORT> Checked()
    {
        std::set<USHORT> s;
        for (auto [id, hwnd] : m)
            if (SHORT1FROMMR(WinSendMsg(hwnd, BM_QUERYCHECK, MPVOID, MPVOID))) s.insert(id);
        return s;
    }
    // Returns only when the program is idle, so callers can read notes, focus and pixels straight
    // away.
    void ClickRadio(USHORT id)
    {
        POINTL ptl = RadioPoint(id);
        TestClick(ptl.x, ptl.y);
        Idle();
    }
    std::map<USHORT, HWND> m;
};

// Turns a set into text so that a failed comparison prints the ids: 101 and 104 give " 101 104",
// and no ids give an empty string.
std::string Ids(const std::set<USHORT> &s)
{
    std::string str;
    for (USHORT id : s) {
        str += ' ';
        str += std::to_string(id);
    }
    return str;
}

TEST_F(RadioTest, NothingIsCheckedUntilChosen) { EXPECT_EQ(Ids(Checked()), ""); }

// Each pattern row and the three mode buttons are a group of their own.
TEST_F(RadioTest, ClicksCheckWithinTheirGroupOnly)
{
    // The set is everything checked after the click, in all groups, not just the button clicked.
    struct STEP {
        USHORT id;
        std::set<USHORT> checked;
    };
    // The steps build on each other, so their order matters. Pattern ids run as 100 + 3 * row +
    // column: row 7, column 2 is 123. Clicking 121 then clears 123 but leaves 101, 104 and 157
    // alone. The repeated 156 shows that a button already checked stays checked and still
    // notifies.
    const STEP aSteps[] = {
        {PatternId(0, 0), {100}},
        {PatternId(0, 1), {101}},
        {PatternId(1, 1), {101, 104}},
        {PatternId(7, 2), {101, 104, 123}},
        {155, {101, 104, 123, 155}},
        {157, {101, 104, 123, 157}},
        {PatternId(7, 0), {101, 104, 121, 157}},
        {PatternId(0, 2), {102, 104, 121, 157}},
        {156, {102, 104, 121, 156}},
        {156, {102, 104, 121, 156}},
    };
    for (const STEP &s : aSteps) {
        ClickRadio(s.id);
        std::string strScenario = "click on " + std::to_string(s.id);
        EXPECT_EQ(Ids(Checked()), Ids(s.checked)) << strScenario;
        // Exactly one note is expected, from the button clicked; the one that loses its check says
        // nothing to the owner.
        EXPECT_NOTES(strScenario, TakeNotes(), std::vector<NOTE>{Control(s.id, BN_CLICKED, m[s.id])});
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), m[s.id]) << strScenario;
    }
}

TEST_F(RadioTest, ArrowKeysMoveAndChooseRoundTheGroup)
{
    struct STEP {
        const char *pszKey;  // null: a click on id instead
        USHORT id;           // the button chosen
    };
    // Both ends wrap: Down from column 2 comes back to column 0, and Left from there returns to
    // column 2. In the pattern row Right and Down raise the id, but among the mode buttons Down
    // lowers it, 157 to 156 to 155, and then wraps to 157.
    const STEP aSteps[] = {
        {nullptr, PatternId(2, 0)},
        {"Right", PatternId(2, 1)},
        {"Right", PatternId(2, 2)},
        {"Down", PatternId(2, 0)},
        {"Left", PatternId(2, 2)},
        {"Up", PatternId(2, 1)},
        {nullptr, 157},
        {"Down", 156},
        {"Down", 155},
        {"Down", 157},
        {"Space", 157},
    };
    for (const STEP &s : aSteps) {
        std::string strScenario = s.pszKey ? std::string("key ") + s.pszKey : "click on " + std::to_string(s.id);
        if (s.pszKey) {
            TestKey(s.pszKey);
            Idle();
        } else {
            ClickRadio(s.id);
        }
        EXPECT_NOTES(strScenario, TakeNotes(), std::vector<NOTE>{Control(s.id, BN_CLICKED, m[s.id])});
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), m[s.id]) << strScenario;
    }
    // Moving through the mode buttons left the pattern row's last choice, 107, as it was.
    EXPECT_EQ(Ids(Checked()), Ids({PatternId(2, 1), 157}));
}

TEST_F(RadioTest, DisabledButtonIgnoresClicksAndArrowsPassOverIt)
{
    WinEnableWindow(m[PatternId(3, 1)], FALSE);
    Idle();
    ClickRadio(PatternId(3, 1));
    EXPECT_TRUE(TakeNotes().empty());
    EXPECT_EQ(Ids(Checked()), "");
    ClickRadio(PatternId(3, 0));
    // Drops the note of the click itself, so that only the arrow key's is compared below.
    TakeNotes();
    TestKey("Right");
    Idle();
    EXPECT_EQ(Ids(Checked()), Ids({PatternId(3, 2)}));
    EXPECT_NOTES("Right over the disabled button", TakeNotes(),
                 std::vector<NOTE>{Control(PatternId(3, 2), BN_CLICKED, m[PatternId(3, 2)])});
}

// BM_SETCHECK returns the state before the change and leaves the rest of the group alone, so 112
// and 113 can be checked together. Only a click, here BM_CLICK, clears the neighbours. The notes
// are checked before that click, as it would add one.
TEST_F(RadioTest, SetCheckChangesOneButtonQuietly)
{
    HWND hwnd = m[PatternId(4, 1)];
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwnd, BM_SETCHECK, MPFROMSHORT(1), MPVOID)), 0);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(m[PatternId(4, 0)], BM_SETCHECK, MPFROMSHORT(1), MPVOID)), 0);
    EXPECT_EQ(Ids(Checked()), Ids({PatternId(4, 0), PatternId(4, 1)}));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwnd, BM_SETCHECK, MPFROMSHORT(0), MPVOID)), 1);
    Idle();
    EXPECT_TRUE(TakeNotes().empty());
    WinSendMsg(hwnd, BM_CLICK, MPVOID, MPVOID);
    EXPECT_EQ(Ids(Checked()), Ids({PatternId(4, 1)}));
}

TEST_F(RadioTest, CheckedButtonShowsItsDot)
{
    POINTL ptl = RadioPoint(PatternId(5, 1));
    // The point the tests click lies in the middle of the circle.
    LONG x = ptl.x, y = ptl.y;
    EXPECT_EQ(TestPixel(x, y), 0xFFFFFFu);
    ClickRadio(PatternId(5, 1));
    EXPECT_EQ(TestPixel(x, y), 0x000000u);
    // Choosing the neighbour must also repaint the button that lost its check, or the black dot
    // would stay.
    ClickRadio(PatternId(5, 0));
    EXPECT_EQ(TestPixel(x, y), 0xFFFFFFu);
}

}  // namespace
}  // namespace ctltest

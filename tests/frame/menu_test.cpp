// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar and its submenus, by mouse and by keyboard: what each
// sequence of input sends to the client, and that the menu closes cleanly.
#include "tests/frame/fixture.h"

namespace frametest {

namespace {

// Drives a frame's menu bar with synthetic mouse and keyboard input, then compares the messages
// logged for the client with an expected list. The fixture adds two push buttons whose mnemonics
// compete with the bar's or complement them. The table tests run their rows on one frame, so each
// row clears the log first and must leave the menu closed for the next. The later tests look at
// focus, item position, screen pixels and window lifetime instead of messages.
class Menu : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        hwndBar = WinWindowFromID(hwndFrame, FID_MENU);
        ASSERT_NE(hwndBar, 0u);
        // Under the File submenu, and with mnemonics of their own.
        hwndSample = WinCreateWindow(hwndFrame, WC_BUTTON, "~Sample", WS_VISIBLE | WS_TABSTOP, 5, 340, 70, 40,
                                     hwndFrame, HWND_TOP, 506, nullptr, nullptr);
        // No bar item has the mnemonic R, so Alt+R has to fall through to this button. Its id,
        // 900, is what the keyboard table expects in the resulting command.
        hwndRun = WinCreateWindow(hwndFrame, WC_BUTTON, "~Run", WS_VISIBLE | WS_TABSTOP, 100, 100, 70, 30, hwndFrame,
                                  HWND_TOP, 900, nullptr, nullptr);
        Idle();
        // Messages caused by building the windows must not count as results of a test's input.
        Log().clear();
    }

    // Menu mode is over: no submenu, no capture, the focus back.
    void ExpectClosed(const std::string &strScenario, HWND hwndFocus)
    {
        EXPECT_EQ(OpenSubmenu(hwndBar), 0u) << strScenario;
        EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u) << strScenario;
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwndFocus) << strScenario;
    }

    HWND hwndBar = 0, hwndSample = 0, hwndRun = 0;
};

// Packs the second parameter as WM_COMMAND carries it: the source in the low word and the mouse
// flag in bit 16. Source 2 chosen by mouse gives 0x10002, by keyboard 0x2.
EXPECT Cmd(USHORT id, USHORT usSource, bool fMouse)
{
    return EXPECT{WM_COMMAND, id, (ULONG)usSource | ((fMouse ? 1u : 0u) << 16), BOTH};
}
EXPECT MenuCmd(USHORT id, bool fMouse) { return Cmd(id, CMDSRC_MENU, fMouse); }

enum OP { BAR_CLICK, BAR_PRESS, BAR_MOVE, POPUP_CLICK, POPUP_RELEASE, OUTSIDE_CLICK };
struct STEP {
    OP op;
    // Ignored for OUTSIDE_CLICK. The separator is addressed by MIT_NONE, the id it has in the menu
    // template.
    USHORT id;
};

TEST_F(Menu, MouseChoices)
{
    struct CASE {
        const char *pszName;
        std::vector<STEP> asteps;
        // An empty list means that the client must receive none of the filtered messages.
        std::vector<EXPECT> aexp;
    } acase[] = {
        {"File, then Save as", {{BAR_CLICK, IDM_FILE}, {POPUP_CLICK, IDM_SAVEAS}}, {MenuCmd(IDM_SAVEAS, true)}},
        {"the disabled Save sends nothing and keeps the submenu open",
         {{BAR_CLICK, IDM_FILE}, {POPUP_CLICK, IDM_SAVE}, {POPUP_CLICK, IDM_LOAD}},
         {MenuCmd(IDM_LOAD, true)}},
        {"the separator sends nothing", {{BAR_CLICK, IDM_FILE}, {POPUP_CLICK, MIT_NONE}, {OUTSIDE_CLICK, 0}}, {}},
        {"a click outside closes the menu", {{BAR_CLICK, IDM_FILE}, {OUTSIDE_CLICK, 0}}, {}},
        {"a click on the open item closes it", {{BAR_CLICK, IDM_FILE}, {BAR_CLICK, IDM_FILE}}, {}},
        {"a plain bar item", {{BAR_CLICK, IDM_SAMPLE}}, {MenuCmd(IDM_SAMPLE, true)}},
        {"the button item at the right end", {{BAR_CLICK, IDM_HELP}}, {MenuCmd(IDM_HELP, true)}},
        {"press on the bar, release on an item",
         {{BAR_PRESS, IDM_FILE}, {POPUP_RELEASE, IDM_LOAD}},
         {MenuCmd(IDM_LOAD, true)}},
        {"moving along the bar switches submenus",
         {{BAR_CLICK, IDM_FILE}, {BAR_MOVE, IDM_ZOOM}, {POPUP_CLICK, IDM_ZOOM + 3}},
         {MenuCmd(IDM_ZOOM + 3, true)}},
    };
    for (const CASE &c : acase) {
        Log().clear();
        for (const STEP &s : c.asteps) {
            POINTL ptl = {0, 0};
            // Looked up afresh for each step, since the step before may have opened, closed or
            // switched the submenu: after BAR_MOVE to Zoom this is Zoom's window, no longer
            // File's.
            HWND hwndPopup = OpenSubmenu(hwndBar);
            if (s.op == POPUP_CLICK || s.op == POPUP_RELEASE) {
                // Also proves that the submenu stayed open. In the disabled Save row, the click on
                // Load could not be made if the click on Save had closed it.
                ASSERT_NE(hwndPopup, 0u) << c.pszName;
                ptl = MenuItemPoint(hwndPopup, s.id);
            } else if (s.op == OUTSIDE_CLICK) {
                ptl = POINTL{400, 150};
            } else {
                ptl = MenuItemPoint(hwndBar, s.id);
            }
            ASSERT_GE(ptl.x, 0) << c.pszName;
            switch (s.op) {
                case BAR_PRESS:
                    plat::TestPress(ptl.x, ptl.y);
                    break;
                case BAR_MOVE:
                    plat::TestMouseMove(ptl.x, ptl.y);
                    break;
                case POPUP_RELEASE:
                    plat::TestRelease(ptl.x, ptl.y);
                    break;
                default:
                    // The remaining operations, BAR_CLICK, POPUP_CLICK and OUTSIDE_CLICK, are
                    // whole clicks and differ only in the point chosen above.
                    Click(ptl);
            }
            Idle();
        }
        // The button messages are in the filter though no row expects them, so a click that leaks
        // through the menu to the client fails the row.
        EXPECT_TRUE(SameMessages(c.pszName, Filter(hwndClient, {WM_COMMAND, WM_BUTTON1DOWN, WM_BUTTON1UP}), c.aexp));
        ExpectClosed(c.pszName, 0);
    }
}

TEST_F(Menu, KeyboardChoices)
{
    // The bar runs File, Configure, Sample, Zoom, Help. With File open, Right three times passes
    // Configure and Sample and opens Zoom on its first item, so Enter sends IDM_ZOOM + 1. In File,
    // Up from Save wraps to Load, and Up again skips the separator to reach Save as.
    struct CASE {
        const char *pszName;
        std::vector<PCSZ> akeys;
        std::vector<EXPECT> aexp;
        bool fRunFocused = false;  // the push button "~Run" took the focus
    } acase[] = {
        {"Alt+F, then a letter", {"Alt+f", "=a"}, {MenuCmd(IDM_SAVEAS, false)}},
        {"Alt+F, then the disabled item's letter", {"Alt+f", "=s", "Esc", "Esc"}, {}},
        {"F10, Right, Enter", {"F10", "Right", "Enter"}, {MenuCmd(IDM_CONFIGURE, false)}},
        {"a lone Alt, Down opens on the disabled Save, Down, Enter",
         {"Alt", "Down", "Down", "Enter"},
         {MenuCmd(IDM_SAVEAS, false)}},
        {"Enter on the disabled item sends nothing", {"F10", "Down", "Enter", "Esc", "Esc"}, {}},
        {"Up goes round the end and over the separator",
         {"F10", "Down", "Up", "Up", "Enter"},
         {MenuCmd(IDM_SAVEAS, false)}},
        {"Left from the first item skips the button item",
         {"F10", "Left", "Enter", "Down", "Enter"},
         {MenuCmd(IDM_ZOOM + 3, false)}},
        {"Right with a submenu open opens the next one",
         {"Alt+f", "Right", "Right", "Right", "Enter"},
         {MenuCmd(IDM_ZOOM + 1, false)}},
        {"End goes to the last item, over the end", {"Alt+z", "End", "Enter"}, {MenuCmd(IDM_ZOOM + 4, false)}},
        {"Home goes back to the first item",
         {"Alt+z", "Down", "Down", "Home", "Enter"},
         {MenuCmd(IDM_ZOOM + 1, false)}},
        {"End and Home on the bar skip the button item",
         {"F10", "End", "Down", "Enter", "F10", "End", "Home", "Right", "Enter"},
         {MenuCmd(IDM_ZOOM + 1, false), MenuCmd(IDM_CONFIGURE, false)}},
        {"Esc closes one level at a time",
         {"F10", "Down", "Esc", "Enter", "Esc", "Esc", "F10", "Right", "Enter"},
         {MenuCmd(IDM_CONFIGURE, false)}},
        {"a lone Alt leaves the bar", {"Alt", "Alt", "=l"}, {}},
        {"a letter on the bar", {"F10", "=z", "Enter"}, {MenuCmd(IDM_ZOOM + 1, false)}},
        {"the button item's mnemonic", {"Alt+h"}, {MenuCmd(IDM_HELP, false)}},
        {"the menu bar before a control with the same mnemonic", {"Alt+s"}, {MenuCmd(IDM_SAMPLE, false)}},
        {"a control's mnemonic when the bar has none", {"Alt+r"}, {Cmd(900, CMDSRC_PUSHBUTTON, false)}, true},
        {"a letter nobody claims", {"Alt+q"}, {}},
    };
    for (const CASE &c : acase) {
        Log().clear();
        for (PCSZ psz : c.akeys)
            Keys({psz});
        Idle();
        EXPECT_TRUE(SameMessages(c.pszName, Filter(hwndClient, {WM_COMMAND}), c.aexp));
        ExpectClosed(c.pszName, c.fRunFocused ? hwndRun : 0);
        // The Alt+R row leaves the focus on the Run button, while the other rows expect to end
        // with no focus at all.
        WinSetFocus(HWND_DESKTOP, NULLHANDLE);
    }
}

// Menu mode takes the focus and gives it back where it was.
TEST_F(Menu, FocusComesBackAfterMenuMode)
{
    WinSetFocus(HWND_DESKTOP, hwndSample);
    Keys({"F10"});
    Idle();
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwndBar);
    Keys({"Down"});
    Idle();
    EXPECT_NE(OpenSubmenu(hwndBar), 0u);
    // The first Esc closes the submenu, the second leaves the bar.
    Keys({"Esc", "Esc"});
    Idle();
    ExpectClosed("F10, Down, Esc, Esc", hwndSample);
}

TEST_F(Menu, ButtonItemStandsAtTheRightEnd)
{
    POINTL ptlHelp = MenuItemPoint(hwndBar, IDM_HELP), ptlZoom = MenuItemPoint(hwndBar, IDM_ZOOM);
    // The wide gap shows that Help is pushed to the right, not merely placed next after Zoom.
    EXPECT_GT(ptlHelp.x, ptlZoom.x + 100);
    EXPECT_GT(ptlHelp.x, 560);
    RECTL rclBar;
    WinQueryWindowPos(hwndBar, &rclBar);
    EXPECT_LT(ptlHelp.x, rclBar.xRight);
}

// The submenu hangs below its item, above the frame; its highlight is in
// the menu highlight colours; closing it repaints what it covered.
TEST_F(Menu, SubmenuCoversAndRestoresWhatLiesBeneath)
{
    POINTL ptlFile = MenuItemPoint(hwndBar, IDM_FILE);
    // 100 rows of 120 pixels, stored row by row. The two comparisons below walk the same order,
    // because they find each saved pixel by a running index.
    std::vector<uint32_t> aBefore;
    for (LONG y = 300; y < 400; y++)
        for (LONG x = 0; x < 120; x++)
            aBefore.push_back(plat::TestPixel(x, y));
    Keys({"Alt+f"});
    Idle();
    HWND hwndPopup = OpenSubmenu(hwndBar);
    ASSERT_NE(hwndPopup, 0u);
    RECTL rclPopup, rclBar;
    WinQueryWindowPos(hwndPopup, &rclPopup);
    WinQueryWindowPos(hwndBar, &rclBar);
    // The popup's rectangle is in desktop coordinates and the bar's in the frame's, hence the 10
    // added. With y growing upwards, the popup's top edge meets the bar's bottom edge.
    EXPECT_EQ(rclPopup.yTop, 10 + rclBar.yBottom);
    EXPECT_LT(rclPopup.xLeft, ptlFile.x);
    EXPECT_EQ(WinQueryWindow(hwndPopup, QW_PARENT), HWND_DESKTOP);
    // The first item, the disabled Save, is highlighted: navy with grey text.
    POINTL ptlSave = MenuItemPoint(hwndPopup, IDM_SAVE);
    EXPECT_EQ(plat::TestPixel(rclPopup.xLeft + 4, ptlSave.y), 0x000080u);
    POINTL ptlLoad = MenuItemPoint(hwndPopup, IDM_LOAD);
    EXPECT_EQ(plat::TestPixel(rclPopup.xLeft + 4, ptlLoad.y), 0xC0C0C0u);
    bool fChanged = false;
    size_t i = 0;
    for (LONG y = 300; y < 400; y++)
        for (LONG x = 0; x < 120; x++)
            fChanged |= aBefore[i++] != plat::TestPixel(x, y);
    // Without this, the final comparison would also pass if the submenu had never been drawn over
    // the sampled area.
    EXPECT_TRUE(fChanged);
    Keys({"Esc", "Esc"});
    Idle();
    i = 0;
    LONG cDiffer = 0;
    for (LONG y = 300; y < 400; y++)
        for (LONG x = 0; x < 120; x++)
            cDiffer += aBefore[i++] != plat::TestPixel(x, y);
    EXPECT_EQ(cDiffer, 0);
}

// The highlight follows the pointer over the submenu's items.
TEST_F(Menu, PointerMovesTheHighlight)
{
    Click(MenuItemPoint(hwndBar, IDM_FILE));
    Idle();
    HWND hwndPopup = OpenSubmenu(hwndBar);
    ASSERT_NE(hwndPopup, 0u);
    RECTL rclPopup;
    WinQueryWindowPos(hwndPopup, &rclPopup);
    POINTL ptlLoad = MenuItemPoint(hwndPopup, IDM_LOAD);
    // Load must start without the highlight, or the check after the move would prove nothing.
    EXPECT_EQ(plat::TestPixel(rclPopup.xLeft + 4, ptlLoad.y), 0xC0C0C0u);
    plat::TestMouseMove(ptlLoad.x, ptlLoad.y);
    Idle();
    EXPECT_EQ(plat::TestPixel(rclPopup.xLeft + 4, ptlLoad.y), 0x000080u);
    Click(POINTL{400, 150});
    Idle();
}

// A frame destroyed with its menu open takes the submenu with it.
TEST_F(Menu, DestroyingTheFrameClosesTheSubmenu)
{
    Keys({"Alt+z"});
    Idle();
    HWND hwndPopup = OpenSubmenu(hwndBar);
    ASSERT_NE(hwndPopup, 0u);
    // The popup is a child of the desktop, not of the frame, so destroying the frame's children
    // alone would leave it behind.
    WinDestroyWindow(hwndFrame);
    EXPECT_FALSE(WinIsWindow(0, hwndPopup));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    // The handle is dead now and must not be used again after the test.
    hwndFrame = 0;
}

}  // namespace

}  // namespace frametest

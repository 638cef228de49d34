// SPDX-License-Identifier: GPL-3.0-or-later
// Dialogs from templates: placement, WM_INITDLG and the first focus, the
// modal loop with its keys, the owner while it runs, and the dialog items'
// texts.
#include "platform/text/font.h"
#include "tests/frame/fixture.h"

namespace frametest {

namespace {

// Runs test dialogs both inside the modal loop and without it, and checks the messages, focus,
// pixels and positions that result. A modal run posts a command to the frame, queues its input and
// then turns the message loop until it is idle; hooks and results travel through the shared
// Behaviour() and the message log. The hooks are plain function pointers, which cannot capture, so
// what they need sits in this handle or in statics. A dismissed dialog is only hidden, so the
// tests destroy it and clear the stored handle themselves.
HWND g_hwndMainFrame = 0;

// The button gives the owner a focus to lose and get back. The log is cleared last in SetUp, so
// that a test sees only its own messages.
class Dialog : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        g_hwndMainFrame = hwndFrame;
        hwndButton = WinCreateWindow(hwndFrame, WC_BUTTON, "~Sample", WS_VISIBLE | WS_TABSTOP, 18, 210, 70, 30,
                                     hwndFrame, HWND_TOP, 506, nullptr, nullptr);
        Idle();
        WinSetFocus(HWND_DESKTOP, hwndButton);
        Log().clear();
    }

    // Runs the test dialog modally from the client, as the Configure command
    // does, with input queued before it starts.
    ULONG RunModal(void (*pfnInput)())
    {
        Watchdog wd;
        // The order counts: the command is posted first, so its handler is already in the dialog's
        // loop when the input behind it is taken from the queue.
        WinPostMsg(hwndFrame, WM_COMMAND, MPFROMSHORT(CMD_RUNDIALOG), MPFROM2SHORT(CMDSRC_MENU, FALSE));
        pfnInput();
        EXPECT_TRUE(plat::TestRunUntilIdle());
        EXPECT_FALSE(wd.Fired()) << "the dialog did not end on its input";
        return Behaviour().ulDlgResult;
    }

    // After a modal run: the dialog hidden, the owner enabled and active,
    // the focus back on its button.
    void ExpectOwnerBack(const std::string &strScenario)
    {
        EXPECT_FALSE(WinIsWindowVisible(Behaviour().hwndDlg)) << strScenario;
        EXPECT_TRUE(WinIsWindowEnabled(hwndFrame)) << strScenario;
        EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), hwndFrame) << strScenario;
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwndButton) << strScenario;
    }

    USHORT FocusId() { return WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID); }

    HWND hwndButton = 0;
};

// The high half of the second parameter is the pointer flag, and 0 there means that no mouse was
// used. A click adds TRUE << 16, as in the test of a click after the dialog.
EXPECT DlgCmd(USHORT id, USHORT usSource) { return EXPECT{WM_COMMAND, id, usSource, BOTH}; }

TEST_F(Dialog, KeysThatEndTheModalDialog)
{
    struct CASE {
        const char *pszName;
        void (*pfnInput)();
        ULONG ulResult;
        std::vector<EXPECT> aexp;
    } acase[] = {
        {"Enter presses the default button", [] { Keys({"Enter"}); }, IDC_OK, {DlgCmd(IDC_OK, CMDSRC_PUSHBUTTON)}},
        {"Enter from the second entry field",
         [] {
             Keys({"Tab", "Enter"});
         },
         IDC_OK,
         {DlgCmd(IDC_OK, CMDSRC_PUSHBUTTON)}},
        {"Enter presses the focused push button",
         [] {
             // Going back from the first field wraps round to Cancel, the last tab stop. A focused
             // push button takes Enter in place of the default one.
             Keys({"BackTab", "Enter"});
         },
         IDC_CANCEL,
         {DlgCmd(IDC_CANCEL, CMDSRC_PUSHBUTTON)}},
        {"Esc cancels", [] { Keys({"Esc"}); }, DID_CANCEL, {DlgCmd(DID_CANCEL, CMDSRC_OTHER)}},
        {"the host's close request",
         [] { plat::TestCloseRequest(); },
         DID_CANCEL,
         {{WM_SYSCOMMAND, SC_CLOSE, 0, MP1}, {WM_CLOSE, 0, 0, ANY}, DlgCmd(DID_CANCEL, CMDSRC_OTHER)}},
        {"the system menu's Close",
         [] {
             // Alt+Space opens the system menu and the letter picks Close, which passes through
             // WM_SYSCOMMAND and WM_CLOSE before it becomes the cancel command.
             Keys({"Alt+Space", "=c"});
         },
         DID_CANCEL,
         {{WM_SYSCOMMAND, SC_CLOSE, CMDSRC_MENU, BOTH}, {WM_CLOSE, 0, 0, ANY}, DlgCmd(DID_CANCEL, CMDSRC_OTHER)}},
        {"Alt+F4, the system menu's accelerator",
         [] { Keys({"Alt+F4"}); },
         DID_CANCEL,
         {{WM_SYSCOMMAND, SC_CLOSE, CMDSRC_ACCELERATOR, BOTH},
          {WM_CLOSE, 0, 0, ANY},
          DlgCmd(DID_CANCEL, CMDSRC_OTHER)}},
        {"a plain letter on a radio button presses ~Apply",
         [] {
             // Two tabs reach the radio button, which has no use for a typed letter, so the letter
             // works as a mnemonic. In an entry field it would be text, hence the Alt in the next
             // case.
             Keys({"Tab", "Tab", "=a"});
         },
         IDC_APPLY,
         {DlgCmd(IDC_APPLY, CMDSRC_PUSHBUTTON)}},
        {"Alt+letter from an entry field", [] { Keys({"Alt+a"}); }, IDC_APPLY, {DlgCmd(IDC_APPLY, CMDSRC_PUSHBUTTON)}},
    };
    for (const CASE &c : acase) {
        Log().clear();
        ULONG ul = RunModal(c.pfnInput);
        EXPECT_EQ(ul, c.ulResult) << c.pszName;
        EXPECT_TRUE(
            SameMessages(c.pszName, Filter(Behaviour().hwndDlg, {WM_COMMAND, WM_CLOSE, WM_SYSCOMMAND}), c.aexp));
        ExpectOwnerBack(c.pszName);
        // The loop has left the window hidden but alive; without this, the next case would load
        // another one beside it.
        WinDestroyWindow(Behaviour().hwndDlg);
        Behaviour().hwndDlg = 0;
    }
}

// While the dialog runs the main window takes no mouse input, yet repaints:
// the dialog only ends on the Esc that the client's repaint gives.
TEST_F(Dialog, OwnerKeepsPaintingButTakesNoInput)
{
    // The invalid area gives the client a WM_PAINT to handle inside the dialog's loop, and that
    // paint is the sole source of the Esc. If the owner did not repaint, nothing would end the
    // dialog but the watchdog.
    Behaviour().pfnInitDlg = [](HWND) { WinInvalidateRect(g_hwndMainFrame, nullptr, TRUE); };
    Behaviour().pfnClientPaint = [] {
        if (WinIsWindowVisible(Behaviour().hwndDlg)) Keys({"Esc"});
    };
    static POINTL ptlButton;
    ptlButton = Centre(hwndButton);
    // The click falls on the owner's button while the owner is disabled, so no command 506 may
    // show up in the log.
    ULONG ul = RunModal([] { Click(ptlButton); });
    Behaviour().pfnClientPaint = nullptr;
    EXPECT_EQ(ul, (ULONG)DID_CANCEL);
    std::vector<REC> a;
    for (const REC &r : Log())
        if ((r.hwnd == hwndClient && (r.msg == WM_PAINT || r.msg == WM_COMMAND || r.msg == WM_BUTTON1DOWN)) ||
            (r.hwnd == Behaviour().hwndDlg && (r.msg == WM_INITDLG || r.msg == WM_COMMAND)))
            a.push_back(r);
    // The last repaint is of the area the hidden dialog uncovers.
    EXPECT_TRUE(SameMessages("a click on the main window and Esc", a,
                             {{WM_COMMAND, CMD_RUNDIALOG, 0, MP1},
                              {WM_INITDLG, 0, 0, ANY},
                              {WM_PAINT, 0, 0, ANY},
                              {WM_COMMAND, DID_CANCEL, 0, MP1},
                              {WM_PAINT, 0, 0, ANY}}));
    // The expected list does not say which window got each message, so two of them are checked
    // here; the size test keeps the indexes in range.
    if (a.size() == 5) {
        EXPECT_EQ(a[1].hwnd, Behaviour().hwndDlg);
        EXPECT_EQ(a[2].hwnd, hwndClient);
    }
    ExpectOwnerBack("after the dialog");
    // Once the dialog is gone the same click works.
    Log().clear();
    Click(ptlButton);
    Idle();
    EXPECT_TRUE(SameMessages("a click after the dialog", Filter(hwndClient, {WM_COMMAND}),
                             {{WM_COMMAND, 506, CMDSRC_PUSHBUTTON | (TRUE << 16), BOTH}}));
}

// The program's close request ends the nested loop, which hands WM_QUIT on.
TEST_F(Dialog, QuitDuringTheDialogReachesTheOuterLoop)
{
    // Posted while the dialog is being set up, the close of the main window waits in the queue
    // until the nested loop takes it.
    Behaviour().pfnInitDlg = [](HWND) {
        WinPostMsg(g_hwndMainFrame, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    };
    // The count is not reset here, so only its rise by one has a meaning: the quit arrived once,
    // neither lost in the inner loop nor doubled.
    ULONG cQuit = plat::TestQuitCount();
    ULONG ul = RunModal([] {});
    EXPECT_EQ(ul, (ULONG)DID_CANCEL);
    EXPECT_EQ(plat::TestQuitCount(), cQuit + 1);
    EXPECT_TRUE(SameMessages("close of the main window", Filter(hwndClient, {WM_CLOSE}), {{WM_CLOSE, 0, 0, ANY}}));
    ExpectOwnerBack("after the quit");
}

TEST_F(Dialog, DestroyedInsideItsLoopEndsTheLoop)
{
    // On this command the dialog is destroyed rather than dismissed with a result, so the loop
    // answers DID_CANCEL although Apply was pressed.
    Behaviour().idDestroy = IDC_APPLY;
    ULONG ul = RunModal([] { Keys({"Alt+a"}); });
    EXPECT_EQ(ul, (ULONG)DID_CANCEL);
    EXPECT_FALSE(WinIsWindow(0, Behaviour().hwndDlg));
    EXPECT_TRUE(WinIsWindowEnabled(hwndFrame));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwndButton);
    Behaviour().hwndDlg = 0;
}

// WM_INITDLG comes once the items exist, with the focus item and the
// creation parameters; the focus goes to that item unless the procedure
// answers TRUE.
TEST_F(Dialog, InitDlgAndTheFirstFocus)
{
    static bool s_fItemsThere;
    struct CASE {
        const char *pszName;
        USHORT idDlg;
        BOOL fResult;
        USHORT idInitFocus;  // mp1 of WM_INITDLG
        USHORT idFocus;      // afterwards; 0: the main window's button kept it
    } acase[] = {
        {"no focus item named, FALSE", IDD_TEST, FALSE, IDC_DX, IDC_DX},
        {"no focus item named, TRUE", IDD_TEST, TRUE, IDC_DX, 0},
        {"the second item named", IDD_FAR, FALSE, IDC_DY, IDC_DY},
    };
    int iParams = 7;
    for (const CASE &c : acase) {
        Log().clear();
        // Each case starts with the focus on the button, so that an idFocus of 0 can be told from
        // a focus left by the case before.
        WinSetFocus(HWND_DESKTOP, hwndButton);
        Behaviour().fInitDlgResult = c.fResult;
        s_fItemsThere = false;
        // Cancel is the template's last item, so its presence means that the earlier ones exist as
        // well.
        Behaviour().pfnInitDlg = [](HWND hwnd) { s_fItemsThere = WinWindowFromID(hwnd, IDC_CANCEL) != 0; };
        HWND hwndDlg = WinLoadDlg(HWND_DESKTOP, hwndClient, TestDlgProc, NULLHANDLE, c.idDlg, &iParams);
        ASSERT_NE(hwndDlg, 0u) << c.pszName;
        EXPECT_TRUE(s_fItemsThere) << c.pszName;
        std::vector<REC> a = Filter(hwndDlg, {WM_INITDLG});
        // The first parameter is the proposed item's window handle, not its id, and is the same
        // whatever the procedure then answers. The second is the very pointer given to WinLoadDlg;
        // the value of the int does not matter.
        EXPECT_TRUE(SameMessages(
            c.pszName, a, {{WM_INITDLG, WinWindowFromID(hwndDlg, c.idInitFocus), (ULONG)(uintptr_t)&iParams, BOTH}}));
        HWND hwndFocus = c.idFocus ? WinWindowFromID(hwndDlg, c.idFocus) : hwndButton;
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwndFocus) << c.pszName;
        WinDestroyWindow(hwndDlg);
        Behaviour().hwndDlg = 0;
    }
}

// Dialog units follow the font: the template's size is the dialog's inside,
// items stand in proportion within it, and their texts fit them. The
// program's dialog stands over the main window, wholly on the screen; one
// placed beyond the screen is moved back onto it.
TEST_F(Dialog, PlacementFromDialogUnits)
{
    HWND hwndDlg = WinLoadDlg(HWND_DESKTOP, hwndClient, TestDlgProc, NULLHANDLE, IDD_TEST, nullptr);
    ASSERT_NE(hwndDlg, 0u);
    RECTL rcl, rclTitle;
    WinQueryWindowPos(hwndDlg, &rcl);
    WinQueryWindowPos(WinWindowFromID(hwndDlg, FID_TITLEBAR), &rclTitle);
    // The border takes 4 pixels on each side, 8 in all, and the title bar's height comes off as
    // well. What remains corresponds to the template's 138 by 98 units.
    LONG cxInside = rcl.xRight - rcl.xLeft - 8,
         cyInside = rcl.yTop - rcl.yBottom - 8 - (rclTitle.yTop - rclTitle.yBottom);
    EXPECT_EQ(rclTitle.yTop, rcl.yTop - rcl.yBottom - 4);
    EXPECT_EQ(rclTitle.yBottom, 4 + cyInside);
    // With 276 pixels inside, for example, a unit is 2 pixels wide and 15 units put the left edge
    // at 30. The tolerance of 1 allows for rounding.
    EXPECT_NEAR(rcl.xLeft, 15 * cxInside / 138, 1);
    EXPECT_NEAR(rcl.yBottom, 16 * cyInside / 98, 1);
    struct ITEM {
        USHORT id;
        LONG x, y, cx, cy;  // dialog units
        LONG cxExtra;       // room the control needs beside its text
    } aitem[] = {
        {IDC_OK, 5, 5, 23, 14, 6},          {IDC_CANCEL, 36, 5, 40, 14, 6},
        {IDC_TOPSPEED, 70, 77, 49, 10, 18}, {IDC_ADJUSTABLE, 70, 67, 46, 10, 18},
        {IDC_DX_LABEL, 12, 74, 14, 8, 0},   {IDC_GRID_BOX, 7, 53, 56, 40, 12},
    };
    for (const ITEM &it : aitem) {
        HWND h = WinWindowFromID(hwndDlg, it.id);
        RECTL r;
        WinQueryWindowPos(h, &r);
        EXPECT_NEAR(r.xLeft - 4, it.x * cxInside / 138, 1) << it.id;
        EXPECT_NEAR(r.yBottom - 4, it.y * cyInside / 98, 1) << it.id;
        EXPECT_NEAR(r.xRight - r.xLeft, it.cx * cxInside / 138, 1) << it.id;
        EXPECT_NEAR(r.yTop - r.yBottom, it.cy * cyInside / 98, 1) << it.id;
        char sz[32];
        LONG cch = WinQueryWindowText(h, sizeof sz, sz);
        EXPECT_LE(plat::FontTextWidth(sz, cch, true) + it.cxExtra, r.xRight - r.xLeft) << sz << " fits its item";
    }
    RECTL rclBox;
    WinQueryWindowPos(WinWindowFromID(hwndDlg, IDC_GRID_BOX), &rclBox);
    EXPECT_LE(rclBox.yTop, rclTitle.yBottom) << "the highest items stay below the title bar";
    EXPECT_GE(rcl.xLeft, 0);
    EXPECT_LE(rcl.xRight, 640);
    EXPECT_GE(rcl.yBottom, 10) << "inside the main window";
    EXPECT_LE(rcl.yTop, 440) << "inside the main window";
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), hwndDlg);
    POINTL ptl = Centre(hwndDlg);
    // TRUE lets the search go down into child windows, so the hit may be an item; the climb
    // through the parents ends at the dialog or, if something else covers it, at 0.
    HWND hwndHit = WinWindowFromPoint(HWND_DESKTOP, &ptl, TRUE);
    while (hwndHit && hwndHit != hwndDlg)
        hwndHit = WinQueryWindow(hwndHit, QW_PARENT);
    EXPECT_EQ(hwndHit, hwndDlg) << "the dialog's middle is the dialog's";
    WinDestroyWindow(hwndDlg);

    hwndDlg = WinLoadDlg(HWND_DESKTOP, hwndClient, TestDlgProc, NULLHANDLE, IDD_FAR, nullptr);
    WinQueryWindowPos(hwndDlg, &rcl);
    EXPECT_EQ(rcl.xRight, 640);
    EXPECT_EQ(rcl.yTop, 480);
    WinDestroyWindow(hwndDlg);
    Behaviour().hwndDlg = 0;
}

// A later item lies above an earlier one, as in the main window.
TEST_F(Dialog, LaterItemsLieAbove)
{
    HWND hwndDlg = WinLoadDlg(HWND_DESKTOP, hwndClient, TestDlgProc, NULLHANDLE, IDD_TEST, nullptr);
    ASSERT_NE(hwndDlg, 0u);
    // QW_PREV is the neighbour one step up in the stack, so IDC_ADJUSTABLE, the later item, must
    // lie directly above IDC_TOPSPEED. The last item of the template is on top of them all.
    EXPECT_EQ(WinQueryWindow(WinWindowFromID(hwndDlg, IDC_TOPSPEED), QW_PREV),
              WinWindowFromID(hwndDlg, IDC_ADJUSTABLE));
    EXPECT_EQ(WinQueryWindow(hwndDlg, QW_TOP), WinWindowFromID(hwndDlg, IDC_CANCEL));
    WinDestroyWindow(hwndDlg);
    Behaviour().hwndDlg = 0;
}

// Tab and Shift+Tab go round the enabled, visible tab stops: a dialog's in
// template order, a frame's in creation order.
TEST_F(Dialog, TabOrder)
{
    HWND hwndDlg = WinLoadDlg(HWND_DESKTOP, hwndClient, TestDlgProc, NULLHANDLE, IDD_TEST, nullptr);
    ASSERT_NE(hwndDlg, 0u);
    Idle();
    // Six tabs make the full round back to the first field, then two steps back cross the same
    // wrap the other way. IDC_ADJUSTABLE is not on the path.
    struct STEP {
        PCSZ pszKey;
        USHORT idFocus;
    } asteps[] = {
        {"Tab", IDC_DY},     {"Tab", IDC_TOPSPEED}, {"Tab", IDC_APPLY},      {"Tab", IDC_OK},
        {"Tab", IDC_CANCEL}, {"Tab", IDC_DX},       {"BackTab", IDC_CANCEL}, {"BackTab", IDC_OK},
    };
    EXPECT_EQ(FocusId(), IDC_DX);
    std::string strPath;
    for (const STEP &s : asteps) {
        strPath += std::string(" ") + s.pszKey;
        Keys({s.pszKey});
        Idle();
        EXPECT_EQ(FocusId(), s.idFocus) << "dialog, after" << strPath;
    }
    WinDestroyWindow(hwndDlg);
    Behaviour().hwndDlg = 0;
    Idle();

    // The frame: the button made in SetUp, then these.
    HWND hwndA = WinCreateWindow(hwndFrame, WC_BUTTON, "a", WS_VISIBLE | WS_TABSTOP, 200, 100, 40, 20, hwndFrame,
                                 HWND_TOP, 901, nullptr, nullptr);
    // This button and the next two each lack one condition: the tab stop, being enabled, being
    // visible. The path below must step over all three.
    WinCreateWindow(hwndFrame, WC_BUTTON, "no stop", WS_VISIBLE, 250, 100, 40, 20, hwndFrame, HWND_TOP, 902, nullptr,
                    nullptr);
    WinCreateWindow(hwndFrame, WC_BUTTON, "disabled", WS_VISIBLE | WS_TABSTOP | WS_DISABLED, 300, 100, 40, 20,
                    hwndFrame, HWND_TOP, 903, nullptr, nullptr);
    WinCreateWindow(hwndFrame, WC_BUTTON, "hidden", WS_TABSTOP, 350, 100, 40, 20, hwndFrame, HWND_TOP, 904, nullptr,
                    nullptr);
    HWND hwndE = WinCreateWindow(hwndFrame, WC_ENTRYFIELD, "", WS_VISIBLE | WS_TABSTOP, 400, 100, 40, 20, hwndFrame,
                                 HWND_TOP, 905, nullptr, nullptr);
    Idle();
    WinSetFocus(HWND_DESKTOP, NULLHANDLE);
    struct FSTEP {
        PCSZ pszKey;
        HWND hwndFocus;
    } afsteps[] = {{"Tab", hwndButton}, {"Tab", hwndA},     {"Tab", hwndE},
                   {"Tab", hwndButton}, {"BackTab", hwndE}, {"BackTab", hwndA}};
    strPath.clear();
    for (const FSTEP &s : afsteps) {
        strPath += std::string(" ") + s.pszKey;
        Keys({s.pszKey});
        Idle();
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), s.hwndFocus) << "frame, after" << strPath;
    }
}

// A dialog shown without its modal loop: its title is the active one.
TEST_F(Dialog, ActiveDialogTitleAndBorder)
{
    HWND hwndDlg = WinLoadDlg(HWND_DESKTOP, hwndClient, TestDlgProc, NULLHANDLE, IDD_TEST, nullptr);
    Idle();
    RECTL rcl, rclTitle;
    WinQueryWindowPos(hwndDlg, &rcl);
    WinQueryWindowPos(WinWindowFromID(hwndDlg, FID_TITLEBAR), &rclTitle);
    // A child's position is relative to its parent, so the two are added to get screen pixels.
    EXPECT_EQ(plat::TestPixel(rcl.xLeft + rclTitle.xLeft + 2, rcl.yBottom + rclTitle.yBottom + 2), 0x000080u);
    EXPECT_EQ(plat::TestPixel(rcl.xLeft, rcl.yBottom + 20), 0x000000u) << "the dialog border's outer line";
    EXPECT_EQ(plat::TestPixel(rcl.xLeft + 2, rcl.yBottom + 20), 0xC0C0C0u);
    RECTL rclMainTitle;
    WinQueryWindowPos(WinWindowFromID(hwndFrame, FID_TITLEBAR), &rclMainTitle);
    // The owner's title is gray while the dialog is active; 10 is the height of the main window's
    // lower edge on the screen.
    EXPECT_EQ(plat::TestPixel(rclMainTitle.xRight - 3, 10 + rclMainTitle.yBottom + 2), 0x808080u);
    WinDestroyWindow(hwndDlg);
    Behaviour().hwndDlg = 0;
}

TEST_F(Dialog, ItemTexts)
{
    HWND hwndDlg = WinLoadDlg(HWND_DESKTOP, hwndClient, TestDlgProc, NULLHANDLE, IDD_TEST, nullptr);
    ASSERT_NE(hwndDlg, 0u);
    EXPECT_EQ(WinWindowFromIDDlg(hwndDlg, IDC_DX), WinWindowFromID(hwndDlg, IDC_DX));
    EXPECT_TRUE(WinSetDlgItemText(hwndDlg, IDC_DX, "4294967295"));
    char sz[40];
    EXPECT_EQ(WinQueryDlgItemText(hwndDlg, IDC_DX, sizeof sz, sz), 10u);
    EXPECT_STREQ(sz, "4294967295");
    // A buffer of 4 holds three characters and the terminating zero; the count returned leaves the
    // zero out.
    EXPECT_EQ(WinQueryDlgItemText(hwndDlg, IDC_DX, 4, sz), 3u);
    EXPECT_STREQ(sz, "429");
    EXPECT_FALSE(WinSetDlgItemText(hwndDlg, 999, "x"));
    // Filled beforehand to show that a query for a missing item still writes an empty string.
    sz[0] = 'x';
    EXPECT_EQ(WinQueryDlgItemText(hwndDlg, 999, sizeof sz, sz), 0u);
    EXPECT_STREQ(sz, "");
    WinDestroyWindow(hwndDlg);
    Behaviour().hwndDlg = 0;
}

TEST(DialogCalls, RefuseWhatIsNoDialog)
{
    pmtest::Init();
    EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, 0, TestDlgProc, NULLHANDLE, 12345, nullptr), 0u);
    // An ordinary window is a valid handle but no dialog, and once destroyed it is not even a
    // window: in both cases WinProcessDlg must return DID_ERROR instead of entering a loop that
    // nothing would end.
    HWND hwnd = pmtest::MakeWindow(HWND_DESKTOP, 0, 0, 10, 10);
    EXPECT_EQ(WinProcessDlg(hwnd), (ULONG)DID_ERROR);
    EXPECT_FALSE(WinDismissDlg(hwnd, 1));
    WinDestroyWindow(hwnd);
    EXPECT_EQ(WinProcessDlg(hwnd), (ULONG)DID_ERROR);
}

}  // namespace

}  // namespace frametest

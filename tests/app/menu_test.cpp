// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar of the main window, used with the keyboard and the mouse,
// and the Configure command run as a user runs it.
#include <gtest/gtest.h>

#include <vector>

#include "common/ids.h"
#include "common/state.h"
#include "platform/testapi.h"
#include "tests/app/driver.h"

namespace {

std::vector<USHORT> g_ausCommands;  // WM_COMMAND ids that reached the client
ULONG g_cDialogsMade = 0, g_cDialogsGone = 0;

void Hook(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM)
{
    if (msg == WM_COMMAND && WinQueryWindowUShort(hwnd, QWS_ID) == FID_CLIENT)
        g_ausCommands.push_back(SHORT1FROMMP(mp1));
    if (msg == WM_INITDLG) g_cDialogsMade++;
    if (msg == WM_DESTROY && WinQueryWindowUShort(hwnd, QWS_ID) == IDD_CONFIGURE) g_cDialogsGone++;
}

class Menu : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_ausCommands.clear();
        plat::TestSetMsgHook(Hook);
    }
    void TearDown() override { plat::TestSetMsgHook(nullptr); }
};

bool Key(const char *psz)
{
    plat::TestKey(psz);
    return apptest::Idle();
}

bool Type(const char *psz)
{
    plat::TestType(psz);
    return apptest::Idle();
}

bool Contains(USHORT id)
{
    for (USHORT us : g_ausCommands)
        if (us == id) return true;
    return false;
}

TEST_F(Menu, ZoomFromTheKeyboard)
{
    apptest::RunWithDriver([] {
        // The Zoom submenu: " 1", " 3", " 4", ... and no item for 2.
        Key("Alt+Z");
        Key("Down");
        Key("Down");
        Key("Enter");
        EXPECT_EQ(appstate.lZoom, 4);
        EXPECT_EQ(appstate.sldcSlider.usScale1Increments, 120);
    });
}

TEST_F(Menu, FileItemsDoNothingAndSaveCannotBeChosen)
{
    apptest::RunWithDriver([] {
        Key("Alt+F");
        Key("Enter");  // the highlighted first item, "~Save", is disabled
        Key("Esc");
        Key("Esc");
        Key("Alt+F");
        Key("Alt+S");
        Key("Esc");
        Key("Esc");
        Key("Alt+F");
        Type("a");  // "S~ave as..."
        Key("Alt+F");
        Type("l");     // "~Load..."
        Key("Alt+H");  // "~Help", the button at the end of the bar
        EXPECT_FALSE(Contains(IDM_SAVE));
        EXPECT_TRUE(Contains(IDM_SAVEAS));
        EXPECT_TRUE(Contains(IDM_LOAD));
        EXPECT_TRUE(Contains(IDM_HELP));
        EXPECT_EQ(appstate.lZoom, 1);
        EXPECT_EQ(appstate.cbBuffer, 0);
    });
}

// Each Configure window is destroyed once it has been dismissed.
TEST_F(Menu, ConfigureAThousandTimesLeavesNoWindowBehind)
{
    g_cDialogsMade = g_cDialogsGone = 0;
    apptest::RunWithDriver([] {
        for (int i = 0; i < 1000; i++) {
            ASSERT_TRUE(Key("Alt+C"));
            ASSERT_TRUE(Key(i % 2 ? "Esc" : "Enter"));
        }
    });
    EXPECT_EQ(g_cDialogsMade, 1000u);
    EXPECT_EQ(g_cDialogsGone, 1000u);
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// The Configure dialog through its own messages: what it shows, what OK
// stores, what Cancel leaves, and the buffer it replaces.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/client.h"
#include "common/ids.h"
#include "common/state.h"
#include "platform/testapi.h"
#include "tests/app/mainwindow.h"

namespace {

class Configure : public ::testing::Test {
protected:
    void SetUp() override
    {
        hwndClient = apptest::StartMainWindow();
        ASSERT_TRUE(plat::TestRunUntilIdle());
    }
    void TearDown() override { Close(); }
    // The dialog as the Configure command loads it; WM_INITDLG has filled it.
    void Open()
    {
        Close();
        hwndDlg = WinLoadDlg(HWND_DESKTOP, hwndClient, ConfigDlgProc, NULLHANDLE, IDD_CONFIGURE, NULL);
        ASSERT_NE(hwndDlg, 0u);
    }
    void Close()
    {
        if (hwndDlg) WinDestroyWindow(hwndDlg);
        hwndDlg = 0;
    }
    std::string Text(ULONG id)
    {
        char sz[64];
        WinQueryDlgItemText(hwndDlg, id, sizeof sz, sz);
        return sz;
    }
    void Set(ULONG id, const char *psz) { WinSetDlgItemText(hwndDlg, id, psz); }
    void Press(USHORT id) { WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0)); }
    HWND hwndClient = 0;
    HWND hwndDlg = 0;
};

TEST_F(Configure, FirstShowsTheInitialSettings)
{
    Open();
    EXPECT_EQ(Text(IDC_CFG_PORT), "0");
    EXPECT_EQ(Text(IDC_CFG_BUFFER), "0");
    EXPECT_EQ(Text(IDC_CFG_DX), "10");
    EXPECT_EQ(Text(IDC_CFG_DY), "10");
}

TEST_F(Configure, PortTextsAndHowTheyShowNextTime)
{
    struct CASE {
        const char *pszTyped;
        USHORT usStored;
        const char *pszShown;
    } acase[] = {
        {"0x378", 888, "888"},
        {"01000", 512, "512"},
        {"08", 0, "0"},
        {"65536", 0, "0"},
        {"-1", 65535, "4294967295"},
        {"32768", 32768, "4294934528"},
        {"4294934528", 32768, "4294934528"},
    };
    for (const CASE &c : acase) {
        Open();
        Set(IDC_CFG_PORT, c.pszTyped);
        Press(IDC_CFG_OK);
        EXPECT_EQ(appstate.usIoPort, c.usStored) << c.pszTyped;
        Open();
        EXPECT_EQ(Text(IDC_CFG_PORT), c.pszShown) << c.pszTyped;
        Press(IDC_CFG_OK);  // unedited, the port reads back as itself
        EXPECT_EQ(appstate.usIoPort, c.usStored) << c.pszTyped;
    }
}

TEST_F(Configure, SizesReplaceTheBuffer)
{
    Open();
    Set(IDC_CFG_BUFFER, "64");
    Press(IDC_CFG_OK);
    ASSERT_EQ(appstate.cbBuffer, 65536);
    ASSERT_NE(appstate.pbBuffer, nullptr);
    for (LONG i = 0; i < 65536; i++)
        ASSERT_EQ(appstate.pbBuffer[i], 0) << i;
    EXPECT_EQ(appstate.lViewStart, 0);

    // OK without edits keeps the buffer and its samples, and still repaints.
    appstate.pbBuffer[100] = 0x5A;
    PBYTE pbBefore = appstate.pbBuffer;
    appstate.fCursorShown = 1;
    Open();
    Press(IDC_CFG_OK);
    EXPECT_EQ(appstate.pbBuffer, pbBefore);
    EXPECT_EQ(appstate.pbBuffer[100], 0x5A);
    EXPECT_EQ(appstate.fCursorShown, 0);

    struct CASE {
        const char *pszTyped;
        LONG cbExpected;
    } acase[] = {{"0", 0}, {"1", 1024}, {"0x10", 16384}, {"", 0}};
    for (const CASE &c : acase) {
        Open();
        Set(IDC_CFG_BUFFER, c.pszTyped);
        Press(IDC_CFG_OK);
        EXPECT_EQ(appstate.cbBuffer, c.cbExpected) << c.pszTyped;
        EXPECT_EQ(appstate.pbBuffer != nullptr, c.cbExpected != 0) << c.pszTyped;
    }
}

// A size the system cannot supply keeps the buffer in force and its samples.
TEST_F(Configure, AnAllocationThatFailsKeepsTheOldBuffer)
{
    Open();
    Set(IDC_CFG_BUFFER, "4");
    Press(IDC_CFG_OK);
    ASSERT_EQ(appstate.cbBuffer, 4096);
    appstate.pbBuffer[4095] = 0xA5;
    const char *apszSizes[] = {"8", "2097152", "4194303", "1048576"};
    for (const char *psz : apszSizes) {
        plat::TestFailAllocation(strcmp(psz, "8") == 0 ? 1 : 0);
        Open();
        Set(IDC_CFG_BUFFER, psz);
        Press(IDC_CFG_OK);
        plat::TestFailAllocation(0);
        EXPECT_EQ(appstate.cbBuffer, 4096) << psz;
        EXPECT_EQ(appstate.pbBuffer[4095], 0xA5) << psz;
        Open();
        EXPECT_EQ(Text(IDC_CFG_BUFFER), "4") << psz;
    }
}

std::string Title()
{
    char sz[128];
    WinQueryWindowText(appstate.hwndFrame, sizeof sz, sz);
    return sz;
}

// The dialog closes on OK either way: a refused size sounds the alarm (one
// line on stderr, headless) and the main window's title says so in words
// until an OK whose size is accepted; a byte count that does not fit 31 bits
// says that rather than blame the memory.
TEST_F(Configure, ARefusedSizeSoundsTheAlarmAndTheTitleSaysSo)
{
    const struct {
        const char *pszTyped;
        bool fFail;  // the allocation fails
        const char *pszTitle;
        bool fAlarm;
    } astep[] = {
        {"4", false, "Sampling", false},
        {"3000000", false, "Sampling - 3000000 kB: too large (2 GB or more)", true},
        {"8", true, "Sampling - 8 kB: not enough memory", true},
        {"4", false, "Sampling", false},  // the size in force, kept
        {"2097152", false, "Sampling - 2097152 kB: too large (2 GB or more)", true},
        {"2097151", false, "Sampling - 2097151 kB: not enough memory", true},
        {"99999999999", false, "Sampling - 4294967295 kB: too large (2 GB or more)", true},
        {"16", false, "Sampling", false},
    };
    for (const auto &s : astep) {
        plat::TestFailAllocation(s.fFail ? 1 : 0);
        Open();
        Set(IDC_CFG_BUFFER, s.pszTyped);
        testing::internal::CaptureStderr();
        Press(IDC_CFG_OK);
        std::string strErr = testing::internal::GetCapturedStderr();
        plat::TestFailAllocation(0);
        EXPECT_EQ(Title(), s.pszTitle) << s.pszTyped;
        EXPECT_EQ(strErr, s.fAlarm ? "test_app: the alarm sounded\n" : "") << s.pszTyped;
    }
}

// Byte counts of 2^31 and more cannot be had, and must not wrap round to a
// small size or to none; 0 still gives back the buffer.
TEST_F(Configure, SizesPast31BitsKeepTheBuffer)
{
    struct CASE {
        const char *pszTyped;
        LONG cbExpected;
    } acase[] = {{"4194304", 4096}, {"4194305", 4096}, {"4194368", 4096},
                 {"2097152", 4096}, {"2097151", 4096}, {"0", 0}};
    for (const CASE &c : acase) {
        Open();
        Set(IDC_CFG_BUFFER, "4");
        Press(IDC_CFG_OK);
        ASSERT_EQ(appstate.cbBuffer, 4096);
        appstate.pbBuffer[4095] = 0xA5;
        Open();
        Set(IDC_CFG_BUFFER, c.pszTyped);
        Press(IDC_CFG_OK);
        EXPECT_EQ(appstate.cbBuffer, c.cbExpected) << c.pszTyped;
        if (c.cbExpected != 0 && appstate.cbBuffer == c.cbExpected) {
            EXPECT_EQ(appstate.pbBuffer[4095], 0xA5) << c.pszTyped;
        }
    }
}

// With little memory left, a size that fits beside the buffer is taken
// first, so that a failure keeps the old samples; one that fits only in the
// buffer's place replaces it (and a failure then leaves no buffer); one that
// fits in neither is refused with the samples kept.
TEST_F(Configure, SizesWhenLittleMemoryIsLeft)
{
    struct CASE {
        const char *pszTyped;
        ULONG cFail;
        LONG cbExpected;
        bool fKept;
    } acase[] = {{"8", 0, 8192, false},   {"32", 0, 32768, false}, {"64", 0, 65536, false}, {"65", 0, 49152, true},
                 {"100", 0, 49152, true}, {"8", 1, 49152, true},   {"32", 1, 0, false},     {"0", 0, 0, false}};
    for (const CASE &c : acase) {
        Open();
        Set(IDC_CFG_BUFFER, "48");
        Press(IDC_CFG_OK);
        ASSERT_EQ(appstate.cbBuffer, 49152);
        appstate.pbBuffer[49151] = 0xA5;
        plat::TestLimitMemory(16384);
        plat::TestFailAllocation(c.cFail);
        Open();
        Set(IDC_CFG_BUFFER, c.pszTyped);
        Press(IDC_CFG_OK);
        plat::TestFailAllocation(0);
        plat::TestLimitMemory(0);
        ASSERT_EQ(appstate.cbBuffer, c.cbExpected) << c.pszTyped;
        if (c.fKept) {
            EXPECT_EQ(appstate.pbBuffer[49151], 0xA5) << c.pszTyped;
        } else {
            for (LONG i = 0; i < appstate.cbBuffer; i++)
                ASSERT_EQ(appstate.pbBuffer[i], 0) << c.pszTyped;
        }
    }
}

TEST_F(Configure, GridSpacings)
{
    struct CASE {
        const char *pszDx, *pszDy;
        LONG lDx, lDy;
        const char *pszShownDx;
    } acase[] = {{"", "0", 0, 0, "0"},
                 {"12abc", "0x20", 12, 32, "12"},
                 {"-5", "4294967295", -5, -1, "4294967291"},
                 {"99999999999", "7", -1, 7, "4294967295"}};
    for (const CASE &c : acase) {
        Open();
        Set(IDC_CFG_DX, c.pszDx);
        Set(IDC_CFG_DY, c.pszDy);
        Press(IDC_CFG_OK);
        EXPECT_EQ(appstate.lGridDx, c.lDx) << c.pszDx;
        EXPECT_EQ(appstate.lGridDy, c.lDy) << c.pszDy;
        Open();
        EXPECT_EQ(Text(IDC_CFG_DX), c.pszShownDx) << c.pszDx;
    }
    // The painters come through such spacings and the program stays idle.
    EXPECT_TRUE(plat::TestRunUntilIdle());
}

TEST_F(Configure, CancelChangesNothingAndRepaintsNothing)
{
    USHORT usPort = appstate.usIoPort;
    LONG cb = appstate.cbBuffer, lDx = appstate.lGridDx;
    appstate.fCursorShown = 1;
    Open();
    Set(IDC_CFG_PORT, "0x379");
    Set(IDC_CFG_BUFFER, "63");
    Set(IDC_CFG_DX, "3");
    Press(IDC_CFG_CANCEL);
    EXPECT_EQ(appstate.usIoPort, usPort);
    EXPECT_EQ(appstate.cbBuffer, cb);
    EXPECT_EQ(appstate.lGridDx, lDx);
    EXPECT_EQ(appstate.fCursorShown, 1);
    appstate.fCursorShown = 0;
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// The Configure dialog in a session with an address-space limit (ulimit -v),
// where a buffer must also fit the window below 2 GB that blocks are mapped
// in: a size that cannot be had there is refused before the old buffer is
// given back, also where the limit would leave room for it in the old
// buffer's place; a size that just fits that place replaces the buffer.
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "app/client.h"
#include "common/ids.h"
#include "common/state.h"
#include "platform/testapi.h"
#include "tests/app/mainwindow.h"
#include "tests/support/child.h"

namespace {

constexpr rlim_t CB_ADDRESS_LIMIT = 2500000ull * 1024;

TEST(AddressLimit, SizesTheWindowCannotTakeKeepTheBuffer)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not start under an address-space limit";
#endif
    const int status = pmtest::RunDisabledTest("AddressLimit.DISABLED_InTheLimit", [] {
        const struct rlimit rl = {CB_ADDRESS_LIMIT, CB_ADDRESS_LIMIT};
        return setrlimit(RLIMIT_AS, &rl) == 0;
    });
    ASSERT_NE(status, -1) << "the child could not be started or waited for";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

std::string Title()
{
    char sz[128];
    WinQueryWindowText(appstate.hwndFrame, sizeof sz, sz);
    return sz;
}

// OK with a size typed in kB.
void Configure(HWND hwndClient, ULONG ulKb)
{
    HWND hwndDlg = WinLoadDlg(HWND_DESKTOP, hwndClient, ConfigDlgProc, NULLHANDLE, IDD_CONFIGURE, NULL);
    ASSERT_NE(hwndDlg, 0u);
    WinSetDlgItemText(hwndDlg, IDC_CFG_BUFFER, std::to_string(ulKb).c_str());
    WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(IDC_CFG_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
    WinDestroyWindow(hwndDlg);
    ASSERT_TRUE(plat::TestRunUntilIdle());
}

// Run by the test above, under the limit.
TEST(AddressLimit, DISABLED_InTheLimit)
{
    HWND hwndClient = apptest::StartMainWindow();
    ASSERT_TRUE(plat::TestRunUntilIdle());
    const ULONG ulKbOld = 1000000;
    // What the window leaves beside a buffer of ulKbOld, found after each
    // time it is made (where the kernel puts it varies a little).
    auto Beside = [&]() {
        Configure(hwndClient, 0);
        Configure(hwndClient, ulKbOld);
        EXPECT_EQ(appstate.cbBuffer, (LONG)(ulKbOld * 1024));
        appstate.pbBuffer[appstate.cbBuffer - 1] = 0xA5;
        ULONG cbRoom = 0;
        EXPECT_EQ(DosQuerySysInfo(QSV_MAXPRMEM, QSV_MAXPRMEM, &cbRoom, sizeof cbRoom), NO_ERROR);
        return cbRoom / 1024;
    };
    // A size far past the window.
    Beside();
    Configure(hwndClient, 1200000);
    ASSERT_EQ(appstate.cbBuffer, (LONG)(ulKbOld * 1024));
    EXPECT_EQ(appstate.pbBuffer[appstate.cbBuffer - 1], 0xA5);
    EXPECT_EQ(Title(), "Sampling - 1200000 kB: not enough memory");
    // Sizes round the most the old buffer's place and the room beside it hold.
    const struct {
        LONG lKbPastPlace;  // the size typed, past what the old buffer's place and the room beside it hold
        bool fTaken;
    } acase[] = {{-1024, true}, {0, true}, {1, false}, {2048, false}, {200000 - 2 * 1024, false}};
    for (const auto &c : acase) {
        ULONG ulKbPlace = ulKbOld + Beside();
        ASSERT_LT(ulKbPlace, 1200000u) << "the window is larger than it was thought to be";
        ULONG ulKb = (ULONG)((LONG)ulKbPlace + c.lKbPastPlace);
        SCOPED_TRACE(ulKb);
        Configure(hwndClient, ulKb);
        if (c.fTaken) {
            EXPECT_EQ(appstate.cbBuffer, (LONG)(ulKb * 1024));
            EXPECT_EQ(appstate.pbBuffer[appstate.cbBuffer - 1], 0);
            EXPECT_EQ(Title(), "Sampling");
        } else {
            EXPECT_EQ(appstate.cbBuffer, (LONG)(ulKbOld * 1024));
            EXPECT_EQ(appstate.pbBuffer[appstate.cbBuffer - 1], 0xA5);
            EXPECT_EQ(Title(), "Sampling - " + std::to_string(ulKb) + " kB: not enough memory");
        }
    }
    Configure(hwndClient, 4);
    EXPECT_EQ(appstate.cbBuffer, 4096);
}

}  // namespace

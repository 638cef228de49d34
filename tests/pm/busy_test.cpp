// SPDX-License-Identifier: GPL-3.0-or-later
// The busy sign: shown once the input queue's thread (the test's own) has
// been away from its messages for half a second, never sooner, never while
// it waits for input however long, and taken away as soon as it is back.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/pm/busy.h"
#include "tests/support/pmtest.h"

namespace {

using Clock = std::chrono::steady_clock;

// Polls the sign until it is f, for a minute at most; false if it never was.
bool WaitShown(bool f)
{
    for (int i = 0; i < 60000; ++i) {
        if (plat::BusyShown() == f) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class BusySign : public ::testing::Test {
protected:
    void SetUp() override
    {
        pmtest::Init();
        ASSERT_TRUE(plat::TestRunUntilIdle());
        ASSERT_TRUE(WaitShown(false));
    }
};

TEST_F(BusySign, ShowsWhileTheInputThreadIsAwayAndGoesWhenItIsBack)
{
    for (int i = 0; i < 2; ++i) {
        const Clock::time_point tpBefore = Clock::now();
        ASSERT_TRUE(plat::TestRunUntilIdle());
        // Away from now on: the test thread takes no message.
        ASSERT_TRUE(WaitShown(true));
        EXPECT_GE(Clock::now() - tpBefore, std::chrono::milliseconds(plat::BUSY_AFTER_MS));
        ASSERT_TRUE(plat::TestRunUntilIdle());
        EXPECT_TRUE(WaitShown(false));
    }
}

// A thread blocked in WinGetMsg is back for its input, however long it waits.
TEST_F(BusySign, NeverShowsWhileTheProgramWaitsForInput)
{
    const HWND hwnd = pmtest::MakeWindow(HWND_DESKTOP, 0, 0, 10, 10);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    bool fShownMeanwhile = true;
    std::thread poster([&] {
        // Waits for the test thread to block, then past the time the sign would take.
        ASSERT_TRUE(plat::TestWaitIdle(60000));
        std::this_thread::sleep_for(std::chrono::milliseconds(plat::BUSY_AFTER_MS * 2));
        fShownMeanwhile = plat::BusyShown();
        WinPostMsg(hwnd, WM_USER, 0, 0);
    });
    QMSG qmsg;
    EXPECT_TRUE(WinGetMsg(0, &qmsg, 0, 0, 0));
    poster.join();
    EXPECT_EQ(qmsg.msg, (ULONG)WM_USER);
    EXPECT_FALSE(fShownMeanwhile);
    WinDestroyWindow(hwnd);
    ASSERT_TRUE(plat::TestRunUntilIdle());
}

}  // namespace

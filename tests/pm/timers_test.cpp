// SPDX-License-Identifier: GPL-3.0-or-later
// Window timers: when WM_TIMER comes, in which order with other work, and
// that a timer not yet due leaves the platform idle.
#include <gtest/gtest.h>

#include "tests/support/pmtest.h"

namespace {

using pmtest::Messages;

class Timers : public ::testing::Test {
protected:
    void SetUp() override
    {
        pmtest::Init();
        ASSERT_TRUE(plat::TestRunUntilIdle());
        hwnd = pmtest::MakeWindow(HWND_DESKTOP, 10, 10, 50, 50);
        ASSERT_TRUE(plat::TestRunUntilIdle());
        pmtest::Clear();
    }
    void TearDown() override
    {
        WinDestroyWindow(hwnd);
        plat::TestRunUntilIdle();
    }
    // The timer ids of the WM_TIMERs the window received since the last call.
    std::vector<ULONG> Ticks()
    {
        std::vector<ULONG> a;
        for (const auto &m : pmtest::Log())
            if (m.hwnd == hwnd && m.msg == WM_TIMER) a.push_back(SHORT1FROMMP(m.mp1));
        pmtest::Clear();
        return a;
    }
    HWND hwnd = 0;
};

// On the steady clock a thread blocked in WinGetMsg wakes for its timer.
// (First in this file: the other tests switch to the tests' clock for good.)
TEST_F(Timers, ABlockedQueueWakesForItsTimer)
{
    ASSERT_EQ(WinStartTimer(0, hwnd, 7, 20), 7u);
    QMSG q;
    ASSERT_TRUE(WinGetMsg(0, &q, 0, 0, 0));
    EXPECT_EQ(q.hwnd, hwnd);
    EXPECT_EQ(q.msg, (ULONG)WM_TIMER);
    EXPECT_EQ(SHORT1FROMMP(q.mp1), 7);
    EXPECT_TRUE(WinStopTimer(0, hwnd, 7));
}

TEST_F(Timers, PeriodsRestartsAndStops)
{
    plat::TestAdvanceClock(0);
    ASSERT_EQ(WinStartTimer(0, hwnd, 1, 100), 1u);
    ASSERT_EQ(WinStartTimer(0, hwnd, 2, 30), 2u);
    const struct {
        const char *pszWhat;
        void (*pfn)(HWND hwnd);
        std::vector<ULONG> aTicks;
    } astep[] = {
        {"not yet due: idle, nothing", [](HWND) { plat::TestAdvanceClock(29); }, {}},
        {"2 due", [](HWND) { plat::TestAdvanceClock(1); }, {2}},
        {"missed periods are not made up; the longest due first", [](HWND) { plat::TestAdvanceClock(95); }, {2, 1}},
        {"2 restarted with a longer period",
         [](HWND h) {
             WinStartTimer(0, h, 2, 200);
             plat::TestAdvanceClock(100);
         },
         {1}},
        {"1 stopped",
         [](HWND h) {
             EXPECT_TRUE(WinStopTimer(0, h, 1));
             plat::TestAdvanceClock(100);
         },
         {2}},
        {"a stopped timer cannot be stopped again", [](HWND h) { EXPECT_FALSE(WinStopTimer(0, h, 1)); }, {}},
    };
    for (const auto &s : astep) {
        s.pfn(hwnd);
        ASSERT_TRUE(plat::TestRunUntilIdle()) << s.pszWhat;
        EXPECT_EQ(Ticks(), s.aTicks) << s.pszWhat;
    }
    EXPECT_TRUE(WinStopTimer(0, hwnd, 2));
}

// A due timer waits for posted messages and for paint; a destroyed window's
// timers go with it; bad requests are refused.
TEST_F(Timers, TimersComeLastAndDieWithTheirWindow)
{
    plat::TestAdvanceClock(0);
    WinStartTimer(0, hwnd, 3, 10);
    plat::TestAdvanceClock(10);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    WinPostMsg(hwnd, WM_USER, 0, 0);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    EXPECT_EQ(Messages(hwnd), (std::vector<ULONG>{WM_USER, WM_PAINT, WM_TIMER}));

    HWND hwndChild = pmtest::MakeWindow(hwnd, 0, 0, 10, 10);
    WinStartTimer(0, hwndChild, 4, 10);
    WinStopTimer(0, hwnd, 3);
    WinDestroyWindow(hwndChild);
    pmtest::Clear();
    plat::TestAdvanceClock(1000);
    ASSERT_TRUE(plat::TestRunUntilIdle());
    for (const auto &m : pmtest::Log())
        EXPECT_NE(m.hwnd, hwndChild);
    EXPECT_EQ(Ticks(), std::vector<ULONG>{});
    EXPECT_FALSE(WinStopTimer(0, hwndChild, 4));

    EXPECT_EQ(WinStartTimer(0, hwndChild, 4, 10), 0u);
    EXPECT_EQ(WinStartTimer(0, hwnd, 0, 10), 0u);
    EXPECT_EQ(WinStartTimer(0, HWND_DESKTOP, 1, 10), 0u);
}

}  // namespace

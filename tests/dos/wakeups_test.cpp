// SPDX-License-Identifier: GPL-3.0-or-later
// A thread blocked on a semaphore wakes for a change of that semaphore, not
// for the work of other threads on other semaphores. Counted as the blocked
// thread's own voluntary context switches across its one wait.
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "tests/dos/helpers.h"

namespace {

long OwnSwitches()
{
    struct rusage ru;
    getrusage(RUSAGE_THREAD, &ru);
    return ru.ru_nvcsw;
}

struct Churn {
    const char *pszName;
    void (*pfn)(HEV hevOther, HMTX hmtxOther);
};

constexpr Churn CHURNS[] = {
    {"another event posted and reset",
     [](HEV hevOther, HMTX) {
         ULONG ulPosts;
         DosPostEventSem(hevOther);
         DosResetEventSem(hevOther, &ulPosts);
     }},
    {"another mutex taken and given back",
     [](HEV, HMTX hmtxOther) {
         DosRequestMutexSem(hmtxOther, SEM_INDEFINITE_WAIT);
         DosReleaseMutexSem(hmtxOther);
     }},
    {"semaphores made and closed",
     [](HEV, HMTX) {
         HEV hev = NULLHANDLE;
         DosCreateEventSem(nullptr, &hev, 0, FALSE);
         DosCloseEventSem(hev);
     }},
};

// Changes spaced so that a waiter woken by each of them would be asleep again
// before the next: hundreds of switches, where its own wait takes one or two.
constexpr int C_CHANGES = 400;
constexpr useconds_t US_SPACING = 50;
constexpr long C_MOST_SWITCHES = 20;

TEST(Wakeups, ABlockedWaiterSleepsThroughOtherSemaphoresChanges)
{
    for (const Churn &churn : CHURNS) {
        SCOPED_TRACE(churn.pszName);
        HEV hevMine = NULLHANDLE, hevOther = NULLHANDLE;
        HMTX hmtxOther = NULLHANDLE;
        ASSERT_EQ(DosCreateEventSem(nullptr, &hevMine, 0, FALSE), NO_ERROR);
        ASSERT_EQ(DosCreateEventSem(nullptr, &hevOther, 0, FALSE), NO_ERROR);
        ASSERT_EQ(DosCreateMutexSem(nullptr, &hmtxOther, 0, FALSE), NO_ERROR);
        std::atomic<long> cSwitches{-1};
        ASSERT_NE(StartThread([&] {
                      long cBefore = OwnSwitches();
                      DosWaitEventSem(hevMine, SEM_INDEFINITE_WAIT);
                      cSwitches = OwnSwitches() - cBefore;
                  }),
                  0u);
        ASSERT_TRUE(WaitThreadsBlockedOn(hevMine));
        for (int i = 0; i < C_CHANGES; i++) {
            churn.pfn(hevOther, hmtxOther);
            usleep(US_SPACING);
        }
        EXPECT_EQ(DosPostEventSem(hevMine), NO_ERROR);
        ASSERT_TRUE(WaitThreadsIdle());
        EXPECT_GE(cSwitches, 1);
        EXPECT_LE(cSwitches, C_MOST_SWITCHES);
        EXPECT_EQ(DosCloseEventSem(hevMine), NO_ERROR);
        EXPECT_EQ(DosCloseEventSem(hevOther), NO_ERROR);
        EXPECT_EQ(DosCloseMutexSem(hmtxOther), NO_ERROR);
    }
}

// Every waiter of one event wakes for its post, and the waiters of another
// stay blocked.
TEST(Wakeups, APostWakesEveryWaiterOfThatEventOnly)
{
    HEV hevA = NULLHANDLE, hevB = NULLHANDLE;
    ASSERT_EQ(DosCreateEventSem(nullptr, &hevA, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosCreateEventSem(nullptr, &hevB, 0, FALSE), NO_ERROR);
    std::atomic<int> cPassedA{0}, cPassedB{0};
    for (int i = 0; i < 3; i++) {
        ASSERT_NE(StartThread([&] {
                      DosWaitEventSem(hevA, SEM_INDEFINITE_WAIT);
                      cPassedA++;
                  }),
                  0u);
        ASSERT_NE(StartThread([&] {
                      DosWaitEventSem(hevB, SEM_INDEFINITE_WAIT);
                      cPassedB++;
                  }),
                  0u);
    }
    ASSERT_TRUE(WaitThreadsBlockedOn(hevA, 3));
    ASSERT_TRUE(WaitThreadsBlockedOn(hevB, 3));
    EXPECT_EQ(DosPostEventSem(hevA), NO_ERROR);
    ASSERT_TRUE(WaitThreadsIdle());
    EXPECT_EQ(cPassedA, 3);
    EXPECT_EQ(cPassedB, 0);
    EXPECT_EQ(DosPostEventSem(hevB), NO_ERROR);
    ASSERT_TRUE(WaitThreadsIdle());
    EXPECT_EQ(cPassedB, 3);
    EXPECT_EQ(DosCloseEventSem(hevA), NO_ERROR);
    EXPECT_EQ(DosCloseEventSem(hevB), NO_ERROR);
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include <atomic>
#include <chrono>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "tests/dos/helpers.h"

namespace {

// Exercises event semaphores through the Dos calls, covering the post count, waits, resets,
// closing and refused arguments. PostCount reads the count with DosQueryEventSem and starts from
// 99, so a query that succeeds without writing shows up as a wrong count. Tests that need a second
// thread start it with StartThread, then hold back until WaitThreadsIdle or WaitThreadsBlockedOn
// reports it blocked. Only then do they post or close, so the outcome does not hang on scheduling.
ULONG PostCount(HEV hev)
{
    ULONG c = 99;
    EXPECT_EQ(DosQueryEventSem(hev, &c), NO_ERROR);
    return c;
}

TEST(EventSem, StaysPostedUntilReset)
{
    HEV hev = NULLHANDLE;
    ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR);
    EXPECT_NE(hev, NULLHANDLE);
    EXPECT_EQ(PostCount(hev), 0u);
    EXPECT_EQ(DosWaitEventSem(hev, SEM_IMMEDIATE_RETURN), ERROR_TIMEOUT);

    EXPECT_EQ(DosPostEventSem(hev), NO_ERROR);
    // Further posts on a posted event are refused and not added up, so three posts leave a count
    // of 1.
    EXPECT_EQ(DosPostEventSem(hev), ERROR_ALREADY_POSTED);
    EXPECT_EQ(DosPostEventSem(hev), ERROR_ALREADY_POSTED);
    EXPECT_EQ(PostCount(hev), 1u);
    // None of these waits may consume the post: if one did, a later one would time out or, with
    // the indefinite wait, hang.
    for (ULONG ulTimeout : {(ULONG)SEM_IMMEDIATE_RETURN, 50u, SEM_INDEFINITE_WAIT})
        EXPECT_EQ(DosWaitEventSem(hev, ulTimeout), NO_ERROR) << ulTimeout;

    // The reset hands back the count from before it: 1 the first time, then 0 along with
    // ERROR_ALREADY_RESET. Setting 99 before each call proves that both of them write it.
    ULONG c = 99;
    EXPECT_EQ(DosResetEventSem(hev, &c), NO_ERROR);
    EXPECT_EQ(c, 1u);
    c = 99;
    EXPECT_EQ(DosResetEventSem(hev, &c), ERROR_ALREADY_RESET);
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(PostCount(hev), 0u);
    EXPECT_EQ(DosWaitEventSem(hev, SEM_IMMEDIATE_RETURN), ERROR_TIMEOUT);

    EXPECT_EQ(DosPostEventSem(hev), NO_ERROR);
    EXPECT_EQ(DosCloseEventSem(hev), NO_ERROR);
}

TEST(EventSem, CreatedPosted)
{
    HEV hev = NULLHANDLE;
    ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, TRUE), NO_ERROR);
    EXPECT_EQ(PostCount(hev), 1u);
    EXPECT_EQ(DosWaitEventSem(hev, SEM_IMMEDIATE_RETURN), NO_ERROR);
    EXPECT_EQ(DosPostEventSem(hev), ERROR_ALREADY_POSTED);
    EXPECT_EQ(DosCloseEventSem(hev), NO_ERROR);
}

TEST(EventSem, WaitTimesOutAfterItsTime)
{
    HEV hev = NULLHANDLE;
    ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR);
    auto tpStart = std::chrono::steady_clock::now();
    EXPECT_EQ(DosWaitEventSem(hev, 30), ERROR_TIMEOUT);
    // Only a lower bound is checked, since a busy machine may wake the thread much later than 30
    // ms.
    EXPECT_GE(std::chrono::steady_clock::now() - tpStart, std::chrono::milliseconds(30));
    EXPECT_EQ(DosCloseEventSem(hev), NO_ERROR);
}

TEST(EventSem, PostWakesWaitersOfEveryKind)
{
    HEV hev = NULLHANDLE, hevDone = NULLHANDLE;
    ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosCreateEventSem(nullptr, &hevDone, 0, FALSE), NO_ERROR);
    std::atomic<APIRET> rcIndefinite{99}, rcTimed{99};
    std::atomic<int> cDone{0};
    // Each thread stores its result before calling this, and the atomic increment lets just one of
    // them see 2. So hevDone is posted once, when both results are in place.
    auto finish = [&] {
        if (++cDone == 2) DosPostEventSem(hevDone);
    };
    ASSERT_NE(StartThread([&] {
                  rcIndefinite = DosWaitEventSem(hev, SEM_INDEFINITE_WAIT);
                  finish();
              }),
              0u);
    ASSERT_NE(StartThread([&] {
                  rcTimed = DosWaitEventSem(hev, 600000);
                  finish();
              }),
              0u);
    // The timed waiter keeps the threads busy, so idle cannot tell when both block.
    ASSERT_TRUE(WaitThreadsBlockedOn(hev, 2));
    // Still zero here, so the two waits have not both returned before the post.
    EXPECT_EQ(PostCount(hevDone), 0u);
    EXPECT_EQ(DosPostEventSem(hev), NO_ERROR);
    EXPECT_EQ(DosWaitEventSem(hevDone, SEM_INDEFINITE_WAIT), NO_ERROR);
    EXPECT_EQ(rcIndefinite, NO_ERROR);
    EXPECT_EQ(rcTimed, NO_ERROR);
    // The last thread posts hevDone from inside finish and may still be running, with references
    // to these locals, so it must end before they go.
    ASSERT_TRUE(WaitThreadsIdle());
    EXPECT_EQ(DosCloseEventSem(hev), NO_ERROR);
    EXPECT_EQ(DosCloseEventSem(hevDone), NO_ERROR);
}

// The painters' protocol: wait, take the lock, reset, draw. Posts made while
// the painter waits for the lock cost one pass between them.
TEST(EventSem, PostsWhilePendingCoalesceIntoOnePass)
{
    HEV hevWork = NULLHANDLE;
    HMTX hmtx = NULLHANDLE;
    ASSERT_EQ(DosCreateEventSem(nullptr, &hevWork, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosCreateMutexSem(nullptr, &hmtx, 0, FALSE), NO_ERROR);
    std::atomic<int> cPasses{0};
    std::atomic<bool> fStop{false};
    ASSERT_NE(StartThread([&] {
                  for (;;) {
                      DosWaitEventSem(hevWork, SEM_INDEFINITE_WAIT);
                      DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT);
                      ULONG c;
                      // The reset comes after the lock is taken and before the work. A post made
                      // after it leaves the event posted, so the next wait returns at once and no
                      // request is lost.
                      DosResetEventSem(hevWork, &c);
                      bool fEnd = fStop;
                      if (!fEnd) cPasses++;
                      DosReleaseMutexSem(hmtx);
                      if (fEnd) return;
                  }
              }),
              0u);
    for (int burst = 1; burst <= 2; burst++) {
        SCOPED_TRACE(burst);
        // Idle means the painter is back in its wait on hevWork and hmtx is free. With the lock
        // then held here, the painter cannot reach its reset, so the second and third posts must
        // find the event still posted.
        ASSERT_TRUE(WaitThreadsIdle());
        ASSERT_EQ(DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT), NO_ERROR);
        EXPECT_EQ(DosPostEventSem(hevWork), NO_ERROR);
        EXPECT_EQ(DosPostEventSem(hevWork), ERROR_ALREADY_POSTED);
        EXPECT_EQ(DosPostEventSem(hevWork), ERROR_ALREADY_POSTED);
        EXPECT_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
        ASSERT_TRUE(WaitThreadsIdle());
        // Three posts per burst add one pass: 1 after the first burst, 2 after the second.
        EXPECT_EQ(cPasses, burst);
    }
    // The flag must be set before the post, as the painter reads it only after waking. It then
    // leaves without counting a pass, so the total stays 2.
    fStop = true;
    EXPECT_EQ(DosPostEventSem(hevWork), NO_ERROR);
    ASSERT_TRUE(WaitThreadsIdle());
    EXPECT_EQ(cPasses, 2);
    EXPECT_EQ(DosCloseEventSem(hevWork), NO_ERROR);
    EXPECT_EQ(DosCloseMutexSem(hmtx), NO_ERROR);
}

TEST(EventSem, CloseWithAWaiterIsRefused)
{
    HEV hev = NULLHANDLE;
    ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR);
    ASSERT_NE(StartThread([hev] { DosWaitEventSem(hev, SEM_INDEFINITE_WAIT); }), 0u);
    ASSERT_TRUE(WaitThreadsIdle());
    // The refused close must leave the event working, because the post below is what frees the
    // waiter.
    EXPECT_EQ(DosCloseEventSem(hev), ERROR_SEM_BUSY);
    EXPECT_EQ(DosPostEventSem(hev), NO_ERROR);
    ASSERT_TRUE(WaitThreadsIdle());
    EXPECT_EQ(DosCloseEventSem(hev), NO_ERROR);
}

TEST(EventSem, RefusesBadArguments)
{
    HEV hev = 1234;
    EXPECT_EQ(DosCreateEventSem(nullptr, nullptr, 0, FALSE), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosCreateEventSem("\\SEM32\\NAMED", &hev, 0, FALSE), ERROR_INVALID_PARAMETER);
    // A refused create leaves the caller's handle variable as it was.
    EXPECT_EQ(hev, 1234u);
    // Created posted, so that a reset which acted in spite of its null pointer would show as a
    // count of 0.
    ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, TRUE), NO_ERROR);
    EXPECT_EQ(DosResetEventSem(hev, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosQueryEventSem(hev, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(PostCount(hev), 1u);  // the refused reset changed nothing
    EXPECT_EQ(DosCloseEventSem(hev), NO_ERROR);
}

}  // namespace

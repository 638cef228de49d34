// SPDX-License-Identifier: GPL-3.0-or-later
// ThreadsIdleLocked, the threads' half of "is the platform idle?".
#include <atomic>

#include <gtest/gtest.h>

#include "platform/core/sync.h"
#include "platform/dos.h"
#include "platform/dos/idle.h"
#include "platform/dos/waits.h"
#include "tests/dos/helpers.h"

namespace {

// The tests bring threads into a known state, running, blocked or ended, and check whether
// plat::ThreadsIdleLocked calls that idle. WaitThreadsIdle gives the threads time to settle where
// the answer must become true; IdleNow takes the lock and asks once where it must be false at that
// moment. Two tests post or release while holding the sync mutex themselves, to catch the instant
// between a wake-up and the woken thread's next step. The answer covers the whole process, so each
// test lets its threads finish before it returns.
bool IdleNow()
{
    std::lock_guard lock(plat::SyncMutex());
    return plat::ThreadsIdleLocked();
}

TEST(ThreadsIdle, RunningThreadIsBusyEndedOneIdle)
{
    // Without this, a thread left busy by an earlier test could make the check below pass for the
    // wrong reason.
    ASSERT_TRUE(WaitThreadsIdle());
    std::atomic<bool> fGo{false};
    ASSERT_NE(StartThread([&fGo] {
                  while (!fGo)
                      ;
              }),
              0u);
    // Nothing waits for the loop to begin, so a thread that was only just created must count as
    // busy too.
    EXPECT_FALSE(IdleNow());
    fGo = true;
    EXPECT_TRUE(WaitThreadsIdle());
}

TEST(ThreadsIdle, BlockedOnAResetEventIsIdleUntilThePost)
{
    HEV hev = NULLHANDLE;
    ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR);
    std::atomic<bool> fPassed{false};
    ASSERT_NE(StartThread([&] {
                  DosWaitEventSem(hev, SEM_INDEFINITE_WAIT);
                  fPassed = true;
              }),
              0u);
    // The thread is busy until it reaches its wait, so idle here means that it is blocked on the
    // event.
    ASSERT_TRUE(WaitThreadsIdle());
    EXPECT_FALSE(fPassed);
    {
        // Under the lock the woken thread cannot run yet, and still counts.
        std::lock_guard lock(plat::SyncMutex());
        ASSERT_EQ(plat::PostEventSemLocked(hev), NO_ERROR);
        EXPECT_FALSE(plat::ThreadsIdleLocked());
    }
    EXPECT_TRUE(WaitThreadsIdle());
    EXPECT_TRUE(fPassed);
    EXPECT_EQ(DosCloseEventSem(hev), NO_ERROR);
}

TEST(ThreadsIdle, BlockedOnAMutexOwnedByAnotherIsIdleUntilTheRelease)
{
    HMTX hmtx = NULLHANDLE;
    // TRUE makes this thread the owner from the start, so the one started below has to block.
    ASSERT_EQ(DosCreateMutexSem(nullptr, &hmtx, 0, TRUE), NO_ERROR);
    std::atomic<bool> fPassed{false};
    ASSERT_NE(StartThread([&] {
                  DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT);
                  fPassed = true;
                  DosReleaseMutexSem(hmtx);
              }),
              0u);
    ASSERT_TRUE(WaitThreadsIdle());
    EXPECT_FALSE(fPassed);
    {
        std::lock_guard lock(plat::SyncMutex());
        // The release must come from this thread, which owns the mutex.
        ASSERT_EQ(plat::ReleaseMutexSemLocked(hmtx), NO_ERROR);
        EXPECT_FALSE(plat::ThreadsIdleLocked());
    }
    EXPECT_TRUE(WaitThreadsIdle());
    EXPECT_TRUE(fPassed);
    EXPECT_EQ(DosCloseMutexSem(hmtx), NO_ERROR);
}

// It runs again by itself when the time is up, whatever the others do.
TEST(ThreadsIdle, TimedWaitIsBusy)
{
    HEV hev = NULLHANDLE;
    ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR);
    // 600000 ms is ten minutes, far longer than the test, so it is the post below that ends the
    // wait and not the time-out.
    ASSERT_NE(StartThread([hev] { DosWaitEventSem(hev, 600000); }), 0u);
    // WaitThreadsIdle would not do here: a timed wait counts as busy, so it would run into its own
    // limit.
    ASSERT_TRUE(WaitThreadsBlockedOn(hev));
    EXPECT_FALSE(IdleNow());
    EXPECT_EQ(DosPostEventSem(hev), NO_ERROR);
    EXPECT_TRUE(WaitThreadsIdle());
    EXPECT_EQ(DosCloseEventSem(hev), NO_ERROR);
}

// A thread that holds the mutex while blocked on an event keeps the other
// waiter idle: the mutex is owned by someone else.
TEST(ThreadsIdle, ChainOfBlockedThreadsIsIdle)
{
    HMTX hmtx = NULLHANDLE;
    HEV hevHeld = NULLHANDLE, hevGo = NULLHANDLE;
    ASSERT_EQ(DosCreateMutexSem(nullptr, &hmtx, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosCreateEventSem(nullptr, &hevHeld, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosCreateEventSem(nullptr, &hevGo, 0, FALSE), NO_ERROR);
    ASSERT_NE(StartThread([&] {
                  DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT);
                  DosPostEventSem(hevHeld);
                  DosWaitEventSem(hevGo, SEM_INDEFINITE_WAIT);
                  DosReleaseMutexSem(hmtx);
              }),
              0u);
    // Once hevHeld is posted the first thread owns the mutex, so the second is sure to find it
    // taken.
    ASSERT_EQ(DosWaitEventSem(hevHeld, SEM_INDEFINITE_WAIT), NO_ERROR);
    ASSERT_NE(StartThread([&] {
                  DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT);
                  DosReleaseMutexSem(hmtx);
              }),
              0u);
    EXPECT_TRUE(WaitThreadsIdle());
    // One post undoes the whole chain: the first thread wakes and releases the mutex, which lets
    // the second take it, release it and end.
    EXPECT_EQ(DosPostEventSem(hevGo), NO_ERROR);
    EXPECT_TRUE(WaitThreadsIdle());
    EXPECT_EQ(DosCloseMutexSem(hmtx), NO_ERROR);
    EXPECT_EQ(DosCloseEventSem(hevHeld), NO_ERROR);
    EXPECT_EQ(DosCloseEventSem(hevGo), NO_ERROR);
}

}  // namespace

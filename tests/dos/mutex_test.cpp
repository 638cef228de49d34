// SPDX-License-Identifier: GPL-3.0-or-later
#include <atomic>
#include <chrono>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "tests/dos/helpers.h"

namespace {

// Runs fn on a thread of its own and waits until it has ended.
void OnOtherThread(std::function<void()> fn)
{
    // ASSERT macros return from the function they stand in, so they need this void return type,
    // and a failure here leaves only the helper: the calling test goes on.
    ASSERT_NE(StartThread(std::move(fn)), 0u);
    ASSERT_TRUE(WaitThreadsIdle());
}

// The mutex counts its owner's requests: after three requests, two releases leave it owned once,
// the third frees it and a fourth is refused.
TEST(MutexSem, RequestsNestAndOnlyTheOwnerReleases)
{
    HMTX hmtx = NULLHANDLE;
    ASSERT_EQ(DosCreateMutexSem(nullptr, &hmtx, 0, FALSE), NO_ERROR);
    EXPECT_NE(hmtx, NULLHANDLE);
    EXPECT_EQ(DosReleaseMutexSem(hmtx), ERROR_NOT_OWNER);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT), NO_ERROR);
    // Closing an owned mutex is refused and must leave the handle working, as the releases below
    // show.
    EXPECT_EQ(DosCloseMutexSem(hmtx), ERROR_SEM_BUSY);
    OnOtherThread([hmtx] { EXPECT_EQ(DosReleaseMutexSem(hmtx), ERROR_NOT_OWNER); });
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
    // Still owned once: another thread cannot have it yet.
    OnOtherThread([hmtx] { EXPECT_EQ(DosRequestMutexSem(hmtx, SEM_IMMEDIATE_RETURN), ERROR_TIMEOUT); });
    EXPECT_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
    EXPECT_EQ(DosReleaseMutexSem(hmtx), ERROR_NOT_OWNER);
    // Taking it from another thread proves it free. That thread must also give it back, since no
    // other can and the final close needs it unowned.
    OnOtherThread([hmtx] {
        EXPECT_EQ(DosRequestMutexSem(hmtx, SEM_IMMEDIATE_RETURN), NO_ERROR);
        EXPECT_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
    });
    EXPECT_EQ(DosCloseMutexSem(hmtx), NO_ERROR);
}

TEST(MutexSem, CreatedOwnedBelongsToTheCreator)
{
    HMTX hmtx = NULLHANDLE;
    ASSERT_EQ(DosCreateMutexSem(nullptr, &hmtx, 0, TRUE), NO_ERROR);
    OnOtherThread([hmtx] {
        EXPECT_EQ(DosRequestMutexSem(hmtx, SEM_IMMEDIATE_RETURN), ERROR_TIMEOUT);
        auto tpStart = std::chrono::steady_clock::now();
        EXPECT_EQ(DosRequestMutexSem(hmtx, 30), ERROR_TIMEOUT);
        // Only a lower bound is tested, as a busy machine may wake the thread late.
        EXPECT_GE(std::chrono::steady_clock::now() - tpStart, std::chrono::milliseconds(30));
        EXPECT_EQ(DosReleaseMutexSem(hmtx), ERROR_NOT_OWNER);
    });
    EXPECT_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
    EXPECT_EQ(DosReleaseMutexSem(hmtx), ERROR_NOT_OWNER);
    EXPECT_EQ(DosCloseMutexSem(hmtx), NO_ERROR);
}

TEST(MutexSem, WaiterGetsItWhenTheOwnerLetsGo)
{
    HMTX hmtx = NULLHANDLE;
    HEV hevGot = NULLHANDLE, hevGo = NULLHANDLE;
    ASSERT_EQ(DosCreateMutexSem(nullptr, &hmtx, 0, TRUE), NO_ERROR);
    ASSERT_EQ(DosCreateEventSem(nullptr, &hevGot, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosCreateEventSem(nullptr, &hevGo, 0, FALSE), NO_ERROR);
    // 99 stands for no result yet, so that a call never reached cannot pass as NO_ERROR.
    std::atomic<APIRET> rcRequest{99}, rcRelease{99};
    ASSERT_NE(StartThread([&] {
                  rcRequest = DosRequestMutexSem(hmtx, 600000);
                  DosPostEventSem(hevGot);
                  DosWaitEventSem(hevGo, SEM_INDEFINITE_WAIT);
                  rcRelease = DosReleaseMutexSem(hmtx);
              }),
              0u);
    // Without this wait the release could come before the request, and the mutex would be taken
    // free instead of handed to a waiter.
    ASSERT_TRUE(WaitThreadsBlockedOn(hmtx));
    EXPECT_EQ(DosWaitEventSem(hevGot, SEM_IMMEDIATE_RETURN), ERROR_TIMEOUT);
    EXPECT_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
    EXPECT_EQ(DosWaitEventSem(hevGot, SEM_INDEFINITE_WAIT), NO_ERROR);
    EXPECT_EQ(rcRequest, NO_ERROR);
    // The thread keeps the mutex until hevGo is posted, so this timeout and the refused close do
    // not depend on timing.
    EXPECT_EQ(DosRequestMutexSem(hmtx, SEM_IMMEDIATE_RETURN), ERROR_TIMEOUT);
    EXPECT_EQ(DosCloseMutexSem(hmtx), ERROR_SEM_BUSY);
    EXPECT_EQ(DosPostEventSem(hevGo), NO_ERROR);
    EXPECT_EQ(DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT), NO_ERROR);
    // The request above can succeed before the thread has stored rcRelease, so the value is read
    // only once the thread has ended.
    ASSERT_TRUE(WaitThreadsIdle());
    EXPECT_EQ(rcRelease, NO_ERROR);
    EXPECT_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
    EXPECT_EQ(DosCloseMutexSem(hmtx), NO_ERROR);
    EXPECT_EQ(DosCloseEventSem(hevGot), NO_ERROR);
    EXPECT_EQ(DosCloseEventSem(hevGo), NO_ERROR);
}

// The counter is a plain int: lost updates, or a race report in the thread
// sanitizer build, if the mutex let two threads in at once.
TEST(MutexSem, KeepsThreadsOutOfEachOther)
{
    HMTX hmtx = NULLHANDLE;
    ASSERT_EQ(DosCreateMutexSem(nullptr, &hmtx, 0, FALSE), NO_ERROR);
    int cCount = 0;
    const int cRounds = 2000;
    auto work = [&] {
        for (int i = 0; i < cRounds; i++) {
            DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT);
            // Read and write are separate steps, so that a second thread let in between them would
            // lose an update.
            int c = cCount;
            cCount = c + 1;
            DosReleaseMutexSem(hmtx);
        }
    };
    ASSERT_NE(StartThread(work), 0u);
    ASSERT_NE(StartThread(work), 0u);
    // This thread takes part as the third worker, hence 3 * 2000 = 6000 below.
    work();
    ASSERT_TRUE(WaitThreadsIdle());
    EXPECT_EQ(DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT), NO_ERROR);
    EXPECT_EQ(cCount, 3 * cRounds);
    EXPECT_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
    EXPECT_EQ(DosCloseMutexSem(hmtx), NO_ERROR);
}

TEST(MutexSem, RefusesBadArguments)
{
    // An arbitrary value that the refused call must leave as it is.
    HMTX hmtx = 1234;
    EXPECT_EQ(DosCreateMutexSem(nullptr, nullptr, 0, FALSE), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosCreateMutexSem("\\SEM32\\NAMED", &hmtx, 0, FALSE), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(hmtx, 1234u);
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/testapi.h"
#include "tests/dos/helpers.h"

namespace {

// Every event call on a handle that is not a live event. No SCOPED_TRACE: this
// also runs on a thread of ours, whose gtest trace record is freed only as the
// thread exits, which may be after the process has checked for leaks.
void ExpectEventCallsRefuse(HEV hev)
{
    // No refused call may write the count, so 99 has to survive them all. The indefinite wait is
    // included because a bad handle must make it return at once instead of blocking.
    ULONG c = 99;
    EXPECT_EQ(DosPostEventSem(hev), ERROR_INVALID_HANDLE) << std::hex << hev;
    EXPECT_EQ(DosResetEventSem(hev, &c), ERROR_INVALID_HANDLE) << std::hex << hev;
    EXPECT_EQ(DosQueryEventSem(hev, &c), ERROR_INVALID_HANDLE) << std::hex << hev;
    EXPECT_EQ(DosWaitEventSem(hev, SEM_IMMEDIATE_RETURN), ERROR_INVALID_HANDLE) << std::hex << hev;
    EXPECT_EQ(DosWaitEventSem(hev, SEM_INDEFINITE_WAIT), ERROR_INVALID_HANDLE) << std::hex << hev;
    EXPECT_EQ(DosCloseEventSem(hev), ERROR_INVALID_HANDLE) << std::hex << hev;
    EXPECT_EQ(c, 99u) << std::hex << hev;
}

// The mutex counterpart, tried with both timeouts so that a refusal cannot depend on whether the
// caller is willing to block.
void ExpectMutexCallsRefuse(HMTX hmtx)
{
    EXPECT_EQ(DosRequestMutexSem(hmtx, SEM_IMMEDIATE_RETURN), ERROR_INVALID_HANDLE) << std::hex << hmtx;
    EXPECT_EQ(DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT), ERROR_INVALID_HANDLE) << std::hex << hmtx;
    EXPECT_EQ(DosReleaseMutexSem(hmtx), ERROR_INVALID_HANDLE) << std::hex << hmtx;
    EXPECT_EQ(DosCloseMutexSem(hmtx), ERROR_INVALID_HANDLE) << std::hex << hmtx;
}

TEST(SemHandles, ClosedNeverMadeAndWrongKindAreRefusedEverywhere)
{
    HEV hevClosed, hevLive;
    HMTX hmtxClosed, hmtxLive;
    // This pair is closed before the live pair is made, so if a slot is handed out again, a stale
    // handle would point at a live semaphore.
    ASSERT_EQ(DosCreateEventSem(nullptr, &hevClosed, 0, TRUE), NO_ERROR);
    ASSERT_EQ(DosCreateMutexSem(nullptr, &hmtxClosed, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosCloseEventSem(hevClosed), NO_ERROR);
    ASSERT_EQ(DosCloseMutexSem(hmtxClosed), NO_ERROR);
    ASSERT_EQ(DosCreateEventSem(nullptr, &hevLive, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosCreateMutexSem(nullptr, &hmtxLive, 0, FALSE), NO_ERROR);

    // Never made: 0, out of the table, and a plausible index with a wrong generation.
    const LHANDLE ahevBad[] = {NULLHANDLE, 0xFFFFFFFFu, 0x00000FFFu, 0x7FFFF001u, hevClosed, hmtxLive};
    // The last entry is a live event given to the mutex calls, just as the event list ends with a
    // live mutex: a valid handle of the wrong kind is refused like a dead one.
    const LHANDLE ahmtxBad[] = {NULLHANDLE, 0xFFFFFFFFu, 0x00000FFFu, 0x7FFFF001u, hmtxClosed, hevLive};
    auto check = [&] {
        for (HEV hev : ahevBad)
            ExpectEventCallsRefuse(hev);
        for (HMTX hmtx : ahmtxBad)
            ExpectMutexCallsRefuse(hmtx);
    };
    check();
    // The same checks run again on a second thread. The lambda refers to the arrays on this stack,
    // so the wait below must succeed before the test returns.
    ASSERT_NE(StartThread(check), 0u);
    ASSERT_TRUE(WaitThreadsIdle());

    // The refused calls did nothing to the live semaphores.
    ULONG c = 99;
    EXPECT_EQ(DosQueryEventSem(hevLive, &c), NO_ERROR);
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(DosCloseEventSem(hevLive), NO_ERROR);
    EXPECT_EQ(DosCloseMutexSem(hmtxLive), NO_ERROR);
}

TEST(SemHandles, AReusedSlotDoesNotReviveTheOldHandle)
{
    HEV hevOld;
    ASSERT_EQ(DosCreateEventSem(nullptr, &hevOld, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosCloseEventSem(hevOld), NO_ERROR);
    // All 200 events stay open together, so the creates have to go through many slots. The old
    // handle must match none of them and must still be refused while they are live.
    std::vector<HEV> ahev(200);
    for (HEV &hev : ahev) {
        ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR);
        EXPECT_NE(hev, hevOld);
    }
    ExpectEventCallsRefuse(hevOld);
    for (HEV hev : ahev)
        EXPECT_EQ(DosCloseEventSem(hev), NO_ERROR);
}

TEST(SemHandles, FullTableRefusesAndRecovers)
{
    std::vector<HEV> ahev;
    HEV hev = 1234;
    APIRET rc;
    // The size cap ends the loop if the table never fills; rc is then NO_ERROR and the check below
    // fails instead of the test running on forever.
    while ((rc = DosCreateEventSem(nullptr, &hev, 0, FALSE)) == NO_ERROR && ahev.size() < 100000)
        ahev.push_back(hev);
    EXPECT_EQ(rc, ERROR_TOO_MANY_HANDLES);
    // The failed create left hev alone, so it still holds the last handle that was made.
    EXPECT_EQ(hev, ahev.back());
    HMTX hmtx = 1234;
    // Events and mutexes share one limit: a table filled with events refuses a mutex, and closing
    // a single event makes room for one.
    EXPECT_EQ(DosCreateMutexSem(nullptr, &hmtx, 0, FALSE), ERROR_TOO_MANY_HANDLES);
    EXPECT_EQ(hmtx, 1234u);
    ASSERT_EQ(DosCloseEventSem(ahev.back()), NO_ERROR);
    ahev.pop_back();
    ASSERT_EQ(DosCreateMutexSem(nullptr, &hmtx, 0, FALSE), NO_ERROR);
    EXPECT_EQ(DosCloseMutexSem(hmtx), NO_ERROR);
    for (HEV h : ahev)
        EXPECT_EQ(DosCloseEventSem(h), NO_ERROR);
}

TEST(SemHandles, InjectedFailureHitsTheNthCreateOnly)
{
    for (ULONG n = 1; n <= 4; n++) {
        SCOPED_TRACE(n);
        plat::TestFailSemaphore(n);
        // Runs one create past the failing one to show that the failure does not stick. For n = 2,
        // the event at k = 1 succeeds, the mutex at k = 2 is refused with h still 1234, and the
        // event at k = 3 succeeds. Alternating kinds shows that both count towards n.
        for (ULONG k = 1; k <= n + 1; k++) {
            LHANDLE h = 1234;
            bool fEvent = k % 2 == 1;
            APIRET rc = fEvent ? DosCreateEventSem(nullptr, &h, 0, FALSE) : DosCreateMutexSem(nullptr, &h, 0, FALSE);
            if (k == n) {
                EXPECT_EQ(rc, ERROR_TOO_MANY_HANDLES) << "create " << k;
                EXPECT_EQ(h, 1234u);
            } else {
                ASSERT_EQ(rc, NO_ERROR) << "create " << k;
                EXPECT_EQ(fEvent ? DosCloseEventSem(h) : DosCloseMutexSem(h), NO_ERROR);
            }
        }
    }
}

}  // namespace

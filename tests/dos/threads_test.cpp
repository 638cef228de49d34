// SPDX-License-Identifier: GPL-3.0-or-later
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/dos/waits.h"
#include "platform/testapi.h"
#include "tests/dos/helpers.h"

namespace {

// Checks thread creation: the argument passed, the ids, the stack size, refused calls and injected
// failures. The first test starts a thread directly and learns of its run through these two
// globals, as a bare thread function gets only its ULONG; other tests hand StartThread a lambda.
// Tests that start threads wait for them to finish before the variables they write go away.
HEV g_hevRan;
std::atomic<ULONG> g_paramSeen;

// The value is stored before the post, so whoever wakes on the event reads the new one.
void RecordParam(ULONG param)
{
    g_paramSeen = param;
    DosPostEventSem(g_hevRan);
}

TEST(DosCreateThread, RunsAtOnceWithItsArgument)
{
    // Made before the thread, which posts it, and closed only after the thread has ended.
    ASSERT_EQ(DosCreateEventSem(nullptr, &g_hevRan, 0, FALSE), NO_ERROR);
    TID tid = 0;
    ASSERT_EQ(DosCreateThread(&tid, RecordParam, 0xDEADBEEF, CREATE_READY, 8192), NO_ERROR);
    EXPECT_GE(tid, 2u);
    EXPECT_EQ(DosWaitEventSem(g_hevRan, 10000), NO_ERROR);
    EXPECT_EQ(g_paramSeen, 0xDEADBEEF);
    ASSERT_TRUE(WaitThreadsIdle());
    EXPECT_EQ(DosCloseEventSem(g_hevRan), NO_ERROR);
}

TEST(DosCreateThread, ThreadIdsAreNewAndRising)
{
    TID atid[4];
    for (TID &tid : atid) {
        tid = StartThread([] {});
        ASSERT_NE(tid, 0u);
    }
    for (size_t i = 1; i < 4; i++)
        EXPECT_GT(atid[i], atid[i - 1]);
    EXPECT_GE(atid[0], 2u);
    ASSERT_TRUE(WaitThreadsIdle());
}

TEST(DosCreateThread, StackIsTheSizeAskedOrTheMinimum)
{
    size_t cbPage = (size_t)sysconf(_SC_PAGESIZE);
    size_t cbMin = plat::ThreadStackMinimum();
    ASSERT_GE(cbMin, (size_t)PTHREAD_STACK_MIN);
    ASSERT_EQ(cbMin % cbPage, 0u);
    const ULONG acb[] = {0, 8192, (ULONG)cbMin - 1, (ULONG)cbMin, (ULONG)cbMin + 1, 4u << 20};
    for (ULONG cb : acb) {
        SCOPED_TRACE(cb);
        std::atomic<size_t> cbSeen{0};
        ASSERT_NE(StartThread(
                      [&cbSeen] {
                          pthread_attr_t attr;
                          size_t cbStack = 0;
                          // pthread_getattr_np is glibc's way to ask for a running thread's real
                          // stack size; if it fails, cbSeen stays 0 and the lower bound below is
                          // missed.
                          if (pthread_getattr_np(pthread_self(), &attr) == 0) {
                              pthread_attr_getstacksize(&attr, &cbStack);
                              pthread_attr_destroy(&attr);
                          }
                          cbSeen = cbStack;
                      },
                      cb),
                  0u);
        ASSERT_TRUE(WaitThreadsIdle());
        // Rounds up to whole pages: a cb of 0 gives cbMin, while cbMin + 1 gives a page more,
        // cbMin being a multiple of the page.
        size_t cbWant = (std::max((size_t)cb, cbMin) + cbPage - 1) / cbPage * cbPage;
        // glibc may hand a thread a cached stack of up to four times the size.
        EXPECT_GE(cbSeen, cbWant);
        EXPECT_LE(cbSeen, 4 * cbWant);
    }
}

TEST(DosCreateThread, RefusesBadArguments)
{
    TID tid = 77;
    EXPECT_EQ(DosCreateThread(nullptr, RecordParam, 0, CREATE_READY, 8192), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosCreateThread(&tid, nullptr, 0, CREATE_READY, 8192), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosCreateThread(&tid, RecordParam, 0, 1, 8192), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(tid, 77u);
}

TEST(DosCreateThread, InjectedFailureHitsTheNthRequestOnly)
{
    for (ULONG n = 1; n <= 3; n++) {
        SCOPED_TRACE(n);
        plat::TestFailThread(n);
        std::atomic<ULONG> cRan{0};
        for (ULONG k = 1; k <= n + 1; k++) {
            TID tid = StartThread([&cRan] { cRan++; });
            EXPECT_EQ(tid == 0, k == n) << "request " << k;
        }
        ASSERT_TRUE(WaitThreadsIdle());
        // That is n + 1 requests less the one that failed.
        EXPECT_EQ(cRan, n);
    }
    TID tid = 77;
    plat::TestFailThread(1);
    // StartThread shows a failure only as id 0, so the error code is checked with a direct call.
    EXPECT_EQ(DosCreateThread(&tid, RecordParam, 0, CREATE_READY, 8192), ERROR_MAX_THRDS_REACHED);
    EXPECT_EQ(tid, 77u);
}

}  // namespace

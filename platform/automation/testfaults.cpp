// SPDX-License-Identifier: GPL-3.0-or-later
// The test interface's faults: the n-th request of a kind fails, and the
// memory the system seems to have left.
#include <atomic>

#include "platform/dos/faults.h"
#include "platform/testapi.h"

namespace plat {

namespace {

// Requests of each kind still to come before the one that fails; 0: none fails.
std::atomic<ULONG> g_acLeft[DOSREQ_SEMAPHORE + 1];

bool CountDown(DOSREQUEST req)
{
    ULONG c = g_acLeft[req].load();
    while (c != 0 && !g_acLeft[req].compare_exchange_weak(c, c - 1)) {
    }
    return c == 1;
}

void FailNth(DOSREQUEST req, ULONG n)
{
    g_acLeft[req] = n;
    g_pfnDosFault.store(CountDown, std::memory_order_release);
}

}  // namespace

void TestFailAllocation(ULONG n) { FailNth(DOSREQ_ALLOCATION, n); }

void TestFailThread(ULONG n) { FailNth(DOSREQ_THREAD, n); }

void TestFailSemaphore(ULONG n) { FailNth(DOSREQ_SEMAPHORE, n); }

void TestLimitMemory(ULONG cb) { DosLimitMemory(cb); }

}  // namespace plat

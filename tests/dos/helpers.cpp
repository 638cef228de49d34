// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/dos/helpers.h"

#include <chrono>
#include <map>
#include <mutex>

#include "platform/core/sync.h"
#include "platform/dos/idle.h"
#include "platform/dos/waits.h"

namespace {

// DosCreateThread passes a ULONG, too small for a pointer on this machine, so
// the functions wait here under a number.
std::mutex g_mtxFns;
std::map<ULONG, std::function<void()>> g_mpfn;
// Read and raised under g_mtxFns, so threads started at the same time get different numbers.
ULONG g_idNext = 1;

void RunFn(ULONG id)
{
    // Moved out under the lock but called after it is released: fn may run long or call
    // StartThread itself, which takes the same mutex.
    std::function<void()> fn;
    {
        std::lock_guard<std::mutex> lock(g_mtxFns);
        fn = std::move(g_mpfn[id]);
        g_mpfn.erase(id);
    }
    fn();
}

}  // namespace

TID StartThread(std::function<void()> fn, ULONG cbStack)
{
    ULONG id;
    {
        // Stored before the thread is created, because the thread may look up its number before
        // DosCreateThread returns.
        std::lock_guard<std::mutex> lock(g_mtxFns);
        id = g_idNext++;
        g_mpfn[id] = std::move(fn);
    }
    TID tid = 0;
    if (DosCreateThread(&tid, RunFn, id, CREATE_READY, cbStack) != NO_ERROR) {
        // No thread will come to fetch the function, so its entry is taken out here.
        std::lock_guard<std::mutex> lock(g_mtxFns);
        g_mpfn.erase(id);
        return 0;
    }
    return tid;
}

bool WaitThreadsIdle(ULONG ulMs)
{
    std::unique_lock lock(plat::SyncMutex());
    return plat::WatchUntilLocked(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(ulMs),
                                  plat::ThreadsIdleLocked);
}

bool WaitThreadsBlockedOn(LHANDLE h, size_t cThreads, ULONG ulMs)
{
    std::unique_lock lock(plat::SyncMutex());
    auto tpEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(ulMs);
    return plat::WatchUntilLocked(lock, tpEnd, [=] {
        // Counted afresh at each check, since threads come and go meanwhile. More than cThreads
        // waiters also satisfy it.
        size_t c = 0;
        for (const plat::THREADSTATE *pts : plat::LiveThreadsLocked()) {
            if (pts->kind != plat::WAIT_NONE && pts->h == h) c++;
        }
        return c >= cThreads;
    });
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/sync.h"

#include <algorithm>
#include <vector>

namespace plat {

namespace {

struct Watcher {
    WAITER *pw;
    // Points at the waiting caller's own function, valid because WatchUntilLocked erases the entry
    // under the lock before it returns.
    const std::function<bool()> *pfnReady;
};

// Never destroyed, like the lock: painter threads still note changes while
// the process runs its exit handlers.
std::vector<Watcher> &Watchers()
{
    static std::vector<Watcher> *paw = new std::vector<Watcher>;
    return *paw;
}

}  // namespace

SYNCMUTEX &SyncMutex()
{
    static SYNCMUTEX *pmtx = new SYNCMUTEX;
    return *pmtx;
}

bool SleepLocked(std::unique_lock<SYNCMUTEX> &lock, std::chrono::steady_clock::time_point tpEnd)
{
    WAITER &w = OwnWaiter();
    // Armed before the lock is given back: a wake-up marked between unlock and the sleep then
    // stays set and ends the sleep at once.
    ArmLocked(w);
    lock.unlock();
    bool fWoken = SleepUnlocked(w, tpEnd);
    lock.lock();
    AfterSleepLocked(w, fWoken);
    return fWoken || std::chrono::steady_clock::now() < tpEnd;
}

bool WatchUntilLocked(std::unique_lock<SYNCMUTEX> &lock, std::chrono::steady_clock::time_point tpEnd,
                      const std::function<bool()> &fnReady)
{
    if (fnReady()) return true;
    WAITER *pw = &OwnWaiter();
    std::vector<Watcher> &aw = Watchers();
    aw.push_back(Watcher{pw, &fnReady});
    while (!fnReady() && SleepLocked(lock, tpEnd)) {
    }
    // Searched for afresh, since other threads may have added or erased entries while the lock was
    // given back.
    aw.erase(std::find_if(aw.begin(), aw.end(), [pw](const Watcher &w) { return w.pw == pw; }));
    return fnReady();
}

void NoteChangeLocked()
{
    // An entry stays listed until its thread runs again; WakeLocked ignores a waiter already
    // marked.
    for (const Watcher &w : Watchers())
        if ((*w.pfnReady)()) WakeLocked(*w.pw);
}

}  // namespace plat

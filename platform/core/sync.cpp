// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/sync.h"

#include <algorithm>
#include <vector>

namespace plat {

namespace {

struct WATCHER {
    std::condition_variable *pcv;
    const std::function<bool()> *pfnReady;
};

// Never destroyed, like the lock: painter threads still note changes while
// the process runs its exit handlers.
std::vector<WATCHER> &Watchers()
{
    static std::vector<WATCHER> *paw = new std::vector<WATCHER>;
    return *paw;
}

}  // namespace

std::mutex &SyncMutex()
{
    static std::mutex *pmtx = new std::mutex;
    return *pmtx;
}

std::condition_variable &OwnCondition()
{
    thread_local std::condition_variable cv;
    return cv;
}

bool WatchUntilLocked(std::unique_lock<std::mutex> &lock, std::chrono::steady_clock::time_point tpEnd,
                      const std::function<bool()> &fnReady)
{
    if (fnReady()) return true;
    std::condition_variable &cv = OwnCondition();
    std::vector<WATCHER> &aw = Watchers();
    aw.push_back(WATCHER{&cv, &fnReady});
    while (!fnReady() && cv.wait_until(lock, tpEnd) != std::cv_status::timeout) {
    }
    aw.erase(std::find_if(aw.begin(), aw.end(), [&cv](const WATCHER &w) { return w.pcv == &cv; }));
    return fnReady();
}

void NoteChangeLocked()
{
    for (const WATCHER &w : Watchers())
        if ((*w.pfnReady)()) w.pcv->notify_one();
}

}  // namespace plat

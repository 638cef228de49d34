#include "platform/core/sync.h"

#include "platform/dos/internal.h"

namespace plat {

// Never destroyed: painter threads are still blocked in waits on them while
// the process runs its exit handlers.
std::mutex &SyncMutex() {
    static std::mutex *pmtx = new std::mutex;
    return *pmtx;
}

std::condition_variable &SyncCondition() {
    static std::condition_variable *pcv = new std::condition_variable;
    return *pcv;
}

// A thread whose wait could return now is busy even if it has not yet run:
// the wait condition is evaluated, wake-ups are not counted. A wait with a
// timeout is busy too, as the thread runs again by itself when it expires.
bool ThreadsIdleLocked() {
    for (const ThreadState *pts : LiveThreadsLocked()) {
        if (pts->kind == WAIT_NONE || pts->fTimed ||
            WaitSatisfiedLocked(pts->kind, pts->h, pts->tid))
            return false;
    }
    return true;
}

}  // namespace plat

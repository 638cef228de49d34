// SPDX-License-Identifier: GPL-3.0-or-later
// The busy sign's watch: a thread that wakes when the input queue's thread
// goes away, looks again BUSY_AFTER_MS later, and tells the display. It
// sleeps while that thread waits for input, so an idle program wakes nothing.
#include "platform/pm/busy.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/core/sync.h"
#include "platform/pm/services.h"

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

// Guarded by SyncMutex; never destroyed, as the watch outlives main.
struct BUSYWATCH {
    WAITER *pwWatch = nullptr;  // the watch's own wake-up, once it runs
    bool fStarted = false;
    bool fBack = true;         // the input queue's thread is in its message loop
    uint64_t cBack = 0;        // times it has come back
    Clock::time_point tpAway;  // when it last went away
    bool fWatching = false;    // the watch looks for its return
    bool fShown = false;       // the display shows the sign
    uint64_t cBackShown = 0;   // cBack when it did
};

BUSYWATCH &Watch()
{
    static BUSYWATCH *pw = new BUSYWATCH;
    return *pw;
}

// The display is told outside the lock, in the order the sign changes: only
// this thread tells it. A return, however brief, takes the sign away.
void Run()
{
    BUSYWATCH &w = Watch();
    std::unique_lock lock(SyncMutex());
    w.pwWatch = &OwnWaiter();
    for (;;) {
        const Clock::time_point tpDue = w.tpAway + std::chrono::milliseconds(BUSY_AFTER_MS);
        if (w.fShown) {
            if (w.cBack == w.cBackShown) {
                SleepLocked(lock, Clock::time_point::max());
                continue;
            }
            w.fShown = false;
            lock.unlock();
            DisplayBusy(false);
            lock.lock();
        } else if (!w.fWatching) {
            SleepLocked(lock, Clock::time_point::max());
        } else if (w.fBack) {
            w.fWatching = false;
        } else if (Clock::now() < tpDue) {
            SleepLocked(lock, tpDue);
        } else {
            w.fShown = true;
            w.cBackShown = w.cBack;
            lock.unlock();
            DisplayBusy(true);
            lock.lock();
        }
    }
}

}  // namespace

void BusyNoteBackLocked()
{
    BUSYWATCH &w = Watch();
    w.fBack = true;
    ++w.cBack;
    if (w.fShown && w.pwWatch != nullptr) WakeLocked(*w.pwWatch);
}

void BusyNoteAwayLocked()
{
    BUSYWATCH &w = Watch();
    w.fBack = false;
    w.tpAway = Clock::now();
    if (!w.fStarted) {
        w.fStarted = true;
        std::thread(Run).detach();
    }
    if (!w.fWatching) {
        w.fWatching = true;
        if (w.pwWatch != nullptr) WakeLocked(*w.pwWatch);
    }
}

bool BusyShown()
{
    std::lock_guard lock(SyncMutex());
    return Watch().fShown;
}

}  // namespace plat

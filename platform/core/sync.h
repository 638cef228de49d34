// SPDX-License-Identifier: GPL-3.0-or-later
// The one lock under which every semaphore, every message queue and the
// platform's idle state change. One lock keeps "is the platform idle?" an
// exact question. A blocked thread sleeps on a WAITER of its own, and whoever
// changes what it waits for wakes that thread alone: a post wakes the waiters
// of that event, a message the owner of that queue. Wake-ups are made once
// the lock is given back (handoff.h).
#pragma once

#include <chrono>
#include <functional>
#include <mutex>

#include "platform/core/handoff.h"

namespace plat {

// A mutex whose unlock also makes the wake-ups marked while it was held. Use
// it as a std::mutex: std::lock_guard lock(SyncMutex()).
class SYNCMUTEX {
public:
    void lock() { m_mtx.lock(); }
    bool try_lock() { return m_mtx.try_lock(); }
    void unlock()
    {
        m_mtx.unlock();
        MakeWakeups();
    }

private:
    std::mutex m_mtx;
};

SYNCMUTEX &SyncMutex();

// With SyncMutex held in lock: sleeps until woken (WakeLocked) or tpEnd, the
// lock given back meanwhile. May return without a wake-up meant for this
// wait: callers test what they wait for again. True unless tpEnd passed.
bool SleepLocked(std::unique_lock<SYNCMUTEX> &lock, std::chrono::steady_clock::time_point tpEnd);

// With SyncMutex held in lock: blocks until fnReady() holds or tpEnd has
// passed, and returns fnReady(). fnReady is evaluated by whichever thread
// notes a change, and its waiter woken only once it holds.
bool WatchUntilLocked(std::unique_lock<SYNCMUTEX> &lock, std::chrono::steady_clock::time_point tpEnd,
                      const std::function<bool()> &fnReady);

// With SyncMutex held: a semaphore, a thread or a queue changed; wakes each
// WatchUntilLocked waiter whose condition now holds.
void NoteChangeLocked();

}  // namespace plat

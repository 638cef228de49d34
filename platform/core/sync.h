// SPDX-License-Identifier: GPL-3.0-or-later
// The one lock under which every semaphore, every message queue and the
// platform's idle state change. One lock keeps "is the platform idle?" an
// exact question. A blocked thread waits on a condition variable of its own,
// and whoever changes what it waits for wakes that thread alone: a post wakes
// the waiters of that event, a message the owner of that queue.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace plat {

std::mutex &SyncMutex();

// The calling thread's own condition variable, to wait on with SyncMutex.
std::condition_variable &OwnCondition();

// With SyncMutex held in lock: blocks until fnReady() holds or tpEnd has
// passed, and returns fnReady(). fnReady is evaluated by whichever thread
// notes a change, and its waiter woken only once it holds.
bool WatchUntilLocked(std::unique_lock<std::mutex> &lock, std::chrono::steady_clock::time_point tpEnd,
                      const std::function<bool()> &fnReady);

// With SyncMutex held: a semaphore, a thread or a queue changed; wakes each
// WatchUntilLocked waiter whose condition now holds.
void NoteChangeLocked();

}  // namespace plat

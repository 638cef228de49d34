// The one lock under which every semaphore, every message queue and the
// platform's idle state change, and the condition that is signalled on each
// such change. One lock keeps "is the platform idle?" an exact question.
#pragma once

#include <condition_variable>
#include <mutex>

namespace plat {

std::mutex &SyncMutex();
std::condition_variable &SyncCondition();  // notify_all after every change

}  // namespace plat

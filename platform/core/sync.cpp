#include "platform/core/sync.h"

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

}  // namespace plat

// SPDX-License-Identifier: GPL-3.0-or-later
// What the thread registry, the semaphores and the idle test share. Every
// function named ...Locked runs with plat::SyncMutex() held.
#pragma once

#include <vector>

#include "platform/dos.h"

namespace plat {

enum WAITKIND { WAIT_NONE, WAIT_EVENT, WAIT_MUTEX };

// A thread started with DosCreateThread, and the wait it is blocked in.
struct THREADSTATE {
    TID tid;
    WAITKIND kind;
    LHANDLE h;
    bool fTimed;  // the wait ends by itself when its time is up
};

// 1 for the process's main thread; every other thread gets its own number.
TID CurrentTid();
// The calling thread's record; nullptr unless DosCreateThread started it.
THREADSTATE *CurrentThreadLocked();
// Every DosCreateThread thread that has not ended yet.
const std::vector<THREADSTATE *> &LiveThreadsLocked();
// The smallest stack that DosCreateThread gives a thread.
ULONG ThreadStackMinimum();

// True if a wait of thread tid of that kind on h would return now.
bool WaitSatisfiedLocked(WAITKIND kind, LHANDLE h, TID tid);

// DosPostEventSem and DosReleaseMutexSem for a caller that holds the lock.
APIRET PostEventSemLocked(HEV hev);
APIRET ReleaseMutexSemLocked(HMTX hmtx);

}  // namespace plat

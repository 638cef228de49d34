// SPDX-License-Identifier: GPL-3.0-or-later
// DosCreateThread and the registry of the threads it started, which the idle
// test reads.
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "platform/core/sync.h"
#include "platform/dos/faults.h"
#include "platform/dos/idle.h"
#include "platform/dos/waits.h"

namespace plat {
namespace {

// glibc accepts 16 KiB, but carves the thread's static TLS out of that block,
// and 64-bit frames of the layer's drawing and waits on a painter's stack are
// far larger than those the 8 KiB stacks were sized for. Sanitizers add
// redzones and their own per-thread state to every frame, hence 1 MiB there.
#ifdef SAMPLE_SANITIZED
constexpr size_t STACK_MINIMUM = 1024 * 1024;
#else
constexpr size_t STACK_MINIMUM = 128 * 1024;
#endif

struct REGISTRY {
    std::vector<THREADSTATE *> apts;
};

REGISTRY &Reg()
{
    // Never destroyed: threads still running at exit unregister themselves.
    static REGISTRY *preg = new REGISTRY;
    return *preg;
}

std::atomic<TID> g_tidNext{2};
thread_local TID t_tid = 0;
thread_local THREADSTATE *t_pts = nullptr;

struct STARTINFO {
    PFNTHREAD pfn;
    ULONG param;
    THREADSTATE *pts;
};

void UnregisterLocked(THREADSTATE *pts)
{
    std::vector<THREADSTATE *> &apts = Reg().apts;
    apts.erase(std::find(apts.begin(), apts.end(), pts));
    NoteChangeLocked();
}

void *RunThread(void *pv)
{
    STARTINFO si = *static_cast<STARTINFO *>(pv);
    delete static_cast<STARTINFO *>(pv);
    t_tid = si.pts->tid;
    t_pts = si.pts;
    si.pfn(si.param);
    std::lock_guard lock(SyncMutex());
    UnregisterLocked(si.pts);
    delete si.pts;
    t_pts = nullptr;
    return nullptr;
}

}  // namespace

TID CurrentTid()
{
    if (t_tid == 0) t_tid = gettid() == getpid() ? 1 : g_tidNext++;
    return t_tid;
}

THREADSTATE *CurrentThreadLocked() { return t_pts; }

const std::vector<THREADSTATE *> &LiveThreadsLocked() { return Reg().apts; }

ULONG ThreadStackMinimum() { return STACK_MINIMUM; }

// A thread whose wait could return now is busy even if it has not yet run:
// the wait condition is evaluated, wake-ups are not counted. A wait with a
// timeout is busy too, as the thread runs again by itself when it expires.
bool ThreadsIdleLocked()
{
    for (const THREADSTATE *pts : LiveThreadsLocked()) {
        if (pts->kind == WAIT_NONE || pts->fTimed || WaitSatisfiedLocked(pts->kind, pts->h, pts->tid)) return false;
    }
    return true;
}

}  // namespace plat

using namespace plat;

APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG param, ULONG flag, ULONG cbStack)
{
    if (ptid == nullptr || pfn == nullptr || flag != CREATE_READY) return ERROR_INVALID_PARAMETER;
    size_t cbPage = (size_t)sysconf(_SC_PAGESIZE);
    size_t cb = std::max((size_t)cbStack, STACK_MINIMUM);
    cb = (cb + cbPage - 1) / cbPage * cbPage;

    // Registered before it runs, so that a thread that has not started yet
    // already keeps the platform from being idle.
    THREADSTATE *pts = new THREADSTATE{0, WAIT_NONE, NULLHANDLE, false};
    {
        std::lock_guard lock(SyncMutex());
        if (DosFaultDue(DOSREQ_THREAD)) {
            delete pts;
            return ERROR_MAX_THRDS_REACHED;
        }
        pts->tid = g_tidNext++;
        Reg().apts.push_back(pts);
        NoteChangeLocked();
    }
    TID tid = pts->tid;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    int rc = pthread_attr_setstacksize(&attr, cb);
    STARTINFO *psi = new STARTINFO{pfn, param, pts};
    pthread_t thread;
    if (rc == 0) rc = pthread_create(&thread, &attr, RunThread, psi);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete psi;
        {
            std::lock_guard lock(SyncMutex());
            UnregisterLocked(pts);
        }
        delete pts;
        return ERROR_MAX_THRDS_REACHED;
    }
    *ptid = tid;
    return NO_ERROR;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Event and mutex semaphores: one table under the platform's one lock. A
// thread blocked on a semaphore is woken by a change of that semaphore only.
#include <algorithm>
#include <chrono>
#include <deque>

#include "platform/core/sync.h"
#include "platform/dos/faults.h"
#include "platform/dos/waits.h"

namespace plat {
namespace {

enum SEMKIND { SEM_FREE, SEM_EVENT, SEM_MUTEX };

struct SLOT {
    ULONG gen = 1;
    SEMKIND kind = SEM_FREE;
    bool fPosted = false;
    TID tidOwner = 0;
    ULONG cRequests = 0;
    std::vector<WAITER *> apwWaiters;  // the threads blocked on it
};

// A handle is the slot's index + 1 in its low bits and the slot's generation
// above them; closing bumps the generation, so an old handle stops matching.
constexpr ULONG INDEX_BITS = 12;
constexpr ULONG INDEX_MASK = (1u << INDEX_BITS) - 1;
constexpr ULONG GEN_MASK = (1u << (32 - INDEX_BITS)) - 1;

struct SEMTABLE {
    std::vector<SLOT> aslot;
    std::deque<ULONG> aiFree;  // oldest first: a slot's generations run out slowest
};

SEMTABLE &Tab()
{
    // Never destroyed: painter threads still wait on it while the process exits.
    static SEMTABLE *ptab = new SEMTABLE;
    return *ptab;
}

SLOT *FindLocked(LHANDLE h, SEMKIND kind)
{
    ULONG i = h & INDEX_MASK;
    SEMTABLE &tab = Tab();
    if (i == 0 || i > tab.aslot.size()) return nullptr;
    SLOT &slot = tab.aslot[i - 1];
    if (slot.kind != kind || slot.gen != h >> INDEX_BITS) return nullptr;
    return &slot;
}

SEMKIND KindOfWait(WAITKIND kind) { return kind == WAIT_EVENT ? SEM_EVENT : SEM_MUTEX; }

APIRET CreateSem(PCSZ pszName, LHANDLE *ph, SEMKIND kind, bool fPosted, TID tidOwner)
{
    // Names serve to open a semaphore from elsewhere, which nothing here offers.
    if (pszName != nullptr || ph == nullptr) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(SyncMutex());
    SEMTABLE &tab = Tab();
    if (DosFaultDue(DOSREQ_SEMAPHORE)) return ERROR_TOO_MANY_HANDLES;
    ULONG i;
    if (!tab.aiFree.empty()) {
        i = tab.aiFree.front();
        tab.aiFree.pop_front();
    } else if (tab.aslot.size() < INDEX_MASK) {
        i = tab.aslot.size();
        tab.aslot.emplace_back();
    } else {
        return ERROR_TOO_MANY_HANDLES;
    }
    SLOT &slot = tab.aslot[i];
    slot.kind = kind;
    slot.fPosted = fPosted;
    slot.tidOwner = tidOwner;
    slot.cRequests = tidOwner != 0 ? 1 : 0;
    *ph = slot.gen << INDEX_BITS | (i + 1);
    NoteChangeLocked();
    return NO_ERROR;
}

// Closing a semaphore that someone waits on or owns would leave that thread
// with nothing to wake it, so it is refused.
APIRET CloseSem(LHANDLE h, SEMKIND kind)
{
    std::lock_guard lock(SyncMutex());
    SLOT *pslot = FindLocked(h, kind);
    if (pslot == nullptr) return ERROR_INVALID_HANDLE;
    if (!pslot->apwWaiters.empty() || pslot->tidOwner != 0) return ERROR_SEM_BUSY;
    pslot->kind = SEM_FREE;
    pslot->gen = (pslot->gen + 1) & GEN_MASK;
    Tab().aiFree.push_back((h & INDEX_MASK) - 1);
    NoteChangeLocked();
    return NO_ERROR;
}

// Blocks until the wait is satisfied or the time is up. While it blocks, the
// calling thread's record says what it waits for, which is what the idle test
// evaluates.
APIRET WaitSem(LHANDLE h, WAITKIND kind, ULONG ulTimeout)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point tpEnd = ulTimeout == SEM_INDEFINITE_WAIT ? Clock::time_point::max()
                                                               : Clock::now() + std::chrono::milliseconds(ulTimeout);
    TID tid = CurrentTid();
    std::unique_lock lock(SyncMutex());
    SLOT *pslot = FindLocked(h, KindOfWait(kind));
    if (pslot == nullptr) return ERROR_INVALID_HANDLE;
    if (!WaitSatisfiedLocked(kind, h, tid)) {
        if (ulTimeout == SEM_IMMEDIATE_RETURN) return ERROR_TIMEOUT;
        THREADSTATE *pts = CurrentThreadLocked();
        WAITER *pw = &OwnWaiter();
        pslot->apwWaiters.push_back(pw);
        if (pts != nullptr) {
            pts->kind = kind;
            pts->h = h;
            pts->fTimed = ulTimeout != SEM_INDEFINITE_WAIT;
        }
        NoteChangeLocked();
        bool fSatisfied = true;
        while (!WaitSatisfiedLocked(kind, h, tid)) {
            if (!SleepLocked(lock, tpEnd)) {
                fSatisfied = WaitSatisfiedLocked(kind, h, tid);
                break;
            }
        }
        // The table may have grown meanwhile; the slot itself cannot have
        // gone, as closing it is refused while it has waiters.
        pslot = FindLocked(h, KindOfWait(kind));
        std::vector<WAITER *> &apw = pslot->apwWaiters;
        apw.erase(std::find(apw.begin(), apw.end(), pw));
        if (pts != nullptr) pts->kind = WAIT_NONE;
        NoteChangeLocked();
        if (!fSatisfied) return ERROR_TIMEOUT;
    }
    if (kind == WAIT_MUTEX) {
        pslot->tidOwner = tid;
        pslot->cRequests++;
        NoteChangeLocked();
    }
    return NO_ERROR;
}

void WakeWaitersLocked(const SLOT &slot)
{
    for (WAITER *pw : slot.apwWaiters)
        WakeLocked(*pw);
}

}  // namespace

bool WaitSatisfiedLocked(WAITKIND kind, LHANDLE h, TID tid)
{
    const SLOT *pslot = FindLocked(h, KindOfWait(kind));
    if (pslot == nullptr) return true;  // the wait returns at once, with an error
    if (kind == WAIT_EVENT) return pslot->fPosted;
    return pslot->tidOwner == 0 || pslot->tidOwner == tid;
}

APIRET PostEventSemLocked(HEV hev)
{
    SLOT *pslot = FindLocked(hev, SEM_EVENT);
    if (pslot == nullptr) return ERROR_INVALID_HANDLE;
    if (pslot->fPosted) return ERROR_ALREADY_POSTED;
    pslot->fPosted = true;
    WakeWaitersLocked(*pslot);
    NoteChangeLocked();
    return NO_ERROR;
}

APIRET ReleaseMutexSemLocked(HMTX hmtx)
{
    SLOT *pslot = FindLocked(hmtx, SEM_MUTEX);
    if (pslot == nullptr) return ERROR_INVALID_HANDLE;
    if (pslot->tidOwner != CurrentTid()) return ERROR_NOT_OWNER;
    if (--pslot->cRequests == 0) {
        pslot->tidOwner = 0;
        WakeWaitersLocked(*pslot);
    }
    NoteChangeLocked();
    return NO_ERROR;
}

}  // namespace plat

using namespace plat;

// Posts do not pile up: the post count is 1 from the post that took effect
// until the next reset, and a post to a posted event is refused. The
// attributes are not looked at: with one process, shared and private agree.
APIRET DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG, BOOL fState)
{
    return CreateSem(pszName, phev, SEM_EVENT, fState != FALSE, 0);
}

APIRET DosCloseEventSem(HEV hev) { return CloseSem(hev, SEM_EVENT); }

APIRET DosPostEventSem(HEV hev)
{
    std::lock_guard lock(SyncMutex());
    return PostEventSemLocked(hev);
}

APIRET DosResetEventSem(HEV hev, PULONG pulPostCt)
{
    std::lock_guard lock(SyncMutex());
    SLOT *pslot = FindLocked(hev, SEM_EVENT);
    if (pslot == nullptr) return ERROR_INVALID_HANDLE;
    if (pulPostCt == nullptr) return ERROR_INVALID_PARAMETER;
    *pulPostCt = pslot->fPosted ? 1 : 0;
    if (!pslot->fPosted) return ERROR_ALREADY_RESET;
    pslot->fPosted = false;
    NoteChangeLocked();
    return NO_ERROR;
}

APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout) { return WaitSem(hev, WAIT_EVENT, ulTimeout); }

APIRET DosQueryEventSem(HEV hev, PULONG pulPostCt)
{
    std::lock_guard lock(SyncMutex());
    const SLOT *pslot = FindLocked(hev, SEM_EVENT);
    if (pslot == nullptr) return ERROR_INVALID_HANDLE;
    if (pulPostCt == nullptr) return ERROR_INVALID_PARAMETER;
    *pulPostCt = pslot->fPosted ? 1 : 0;
    return NO_ERROR;
}

APIRET DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG, BOOL fState)
{
    return CreateSem(pszName, phmtx, SEM_MUTEX, false, fState != FALSE ? CurrentTid() : 0);
}

APIRET DosCloseMutexSem(HMTX hmtx) { return CloseSem(hmtx, SEM_MUTEX); }

APIRET DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout) { return WaitSem(hmtx, WAIT_MUTEX, ulTimeout); }

APIRET DosReleaseMutexSem(HMTX hmtx)
{
    std::lock_guard lock(SyncMutex());
    return ReleaseMutexSemLocked(hmtx);
}

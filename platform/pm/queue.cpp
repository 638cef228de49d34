// SPDX-License-Identifier: GPL-3.0-or-later
// Message queues: posting, sending, the message loop's order (posted
// messages, then input, then paint), and the platform's idle state.
#include "platform/pm/queue.h"

#include <chrono>
#include <map>
#include <vector>

#include "platform/core/sync.h"
#include "platform/dos/idle.h"
#include "platform/pm/busy.h"
#include "platform/pm/services.h"
#include "platform/pm/timer.h"
#include "platform/pm/window.h"

namespace plat {

namespace {

struct QUEUED {
    // The source travels with the event so that MqGetMsg can lower that source's count when it
    // takes the event out. Events of source 0 are neither counted nor limited.
    RAWINPUT ri;
    ULONG idSource;  // 0: the host display, the script, the tests
};

// What the queue knows of a remote source.
struct SOURCE {
    // Raised by InputPostFrom and lowered by MqGetMsg; a move that replaces another leaves it
    // alone.
    size_t cQueued = 0;
    bool fPressTaken = false;    // its button is down as far as the queue took it
    bool fPressDropped = false;  // its last press was dropped: so is the release
};

struct QUEUES {
    std::vector<MQ *> apmq;
    std::deque<QUEUED> aInput;
    std::map<ULONG, SOURCE> asrc;
    ULONG idLast = 0;
};

QUEUES &Queues()
{
    // Never freed, so a thread that still posts while the program exits finds the queues intact.
    static QUEUES *pq = new QUEUES();
    return *pq;
}

thread_local MQ *t_pmq = nullptr;

// The first invalid window of the queue in paint order (parent before
// children, lower sibling before upper); the desktop repaints itself here.
WND *FindInvalid(WND *pwnd, MQ *pmq)
{
    // A hidden window hides its whole subtree from painting; its invalid area stays until it is
    // shown.
    if (!(pwnd->flStyle & WS_VISIBLE)) return nullptr;
    if (!RectEmpty(pwnd->rclInvalid)) {
        if (pwnd->hwnd == HWND_DESKTOP) {
            RECTL rcl = pwnd->rclInvalid;
            // Cleared before painting, so that an area invalidated during PaintDesktop is not
            // lost. The search then goes on to the desktop's children.
            pwnd->rclInvalid = RECTL{0, 0, 0, 0};
            PaintDesktop(rcl);
        } else if (pwnd->pmq == pmq) {
            // A window of another queue is passed over, but its children are still searched, as
            // they may belong to this one.
            return pwnd;
        }
    }
    for (HWND h : pwnd->aChildren)
        if (WND *pc = WndFromHandle(h))
            if (WND *p = FindInvalid(pc, pmq)) return p;
    return nullptr;
}

bool HasWork(MQ *pmq)
{
    return !pmq->aPosted.empty() || pmq->fPaintPending || (pmq->fInputQueue && !Queues().aInput.empty()) ||
           TimerDueLocked(pmq);
}

}  // namespace

void MqNoteWorkLocked(MQ *pmq)
{
    // A thread that is not waiting needs no wake-up: MqGetMsg checks everything again under this
    // mutex before it sleeps.
    if (pmq->fWaiting) WakeLocked(*pmq->pwOwner);
    NoteChangeLocked();
}

void MqNoteClockLocked()
{
    // Every waiting thread is woken, as each must work out anew when its next timer is due.
    for (MQ *p : Queues().apmq)
        if (p->fWaiting) WakeLocked(*p->pwOwner);
    NoteChangeLocked();
}

bool MqHasWorkLocked(MQ *pmq) { return HasWork(pmq); }

MQ *MqCurrent() { return t_pmq; }

MQ *MqInput()
{
    std::lock_guard lock(SyncMutex());
    for (MQ *p : Queues().apmq)
        if (p->fInputQueue) return p;
    return nullptr;
}

void MqNotePaint(MQ *pmq)
{
    std::lock_guard lock(SyncMutex());
    pmq->fPaintPending = true;
    MqNoteWorkLocked(pmq);
}

namespace {

// The input queue's thread is back for its input while in MqGetMsg, and away
// handling what it took once it leaves: the busy sign watches the gap.
class BACKFORINPUT {
public:
    // The flag is copied, so that the destructor reports "away" exactly when the constructor
    // reported "back".
    explicit BACKFORINPUT(const MQ *pmq) : m_fInput(pmq->fInputQueue)
    {
        if (!m_fInput) return;
        std::lock_guard lock(SyncMutex());
        BusyNoteBackLocked();
    }
    ~BACKFORINPUT()
    {
        if (!m_fInput) return;
        std::lock_guard lock(SyncMutex());
        BusyNoteAwayLocked();
    }
    BACKFORINPUT(const BACKFORINPUT &) = delete;
    BACKFORINPUT &operator=(const BACKFORINPUT &) = delete;

private:
    bool m_fInput;
};

}  // namespace

bool MqGetMsg(MQ *pmq, PQMSG pqmsg, bool fBlock)
{
    // Declared ahead of the locks, so its destructor, which takes SyncMutex itself, runs after
    // they have been released on every return.
    const BACKFORINPUT back(pmq);
    for (;;) {
        RAWINPUT ri;
        bool fInput = false;
        {
            std::unique_lock lock(SyncMutex());
            if (!pmq->aPosted.empty()) {
                *pqmsg = pmq->aPosted.front();
                pmq->aPosted.pop_front();
                NoteChangeLocked();
                return true;
            }
            if (pmq->fInputQueue && !Queues().aInput.empty()) {
                // Only copied out under SyncMutex; InputTranslate runs after the lock is released,
                // as it takes DesktopMutex and may call window procedures.
                QUEUED q = Queues().aInput.front();
                Queues().aInput.pop_front();
                if (q.idSource != 0) {
                    auto it = Queues().asrc.find(q.idSource);
                    // The source may have ended with events still queued; then there is no count
                    // left to lower.
                    if (it != Queues().asrc.end()) it->second.cQueued--;
                }
                ri = q.ri;
                fInput = true;
            } else {
                // Cleared before the search, not after it: a MqNotePaint from another thread
                // during the search sets it again, and the check below starts over. Clearing it
                // afterwards would lose that paint.
                pmq->fPaintPending = false;
            }
        }
        if (fInput) {
            if (InputTranslate(ri, pqmsg)) return true;
            // The event made no message; starting over lets messages posted meanwhile go first.
            continue;
        }
        {
            std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
            // WM_PAINT is never queued but made when posted messages and input have run out. The
            // same window is found again until its invalid area is cleared.
            if (WND *pwnd = FindInvalid(WndDesktop(), pmq)) {
                *pqmsg = QMSG();
                pqmsg->hwnd = pwnd->hwnd;
                pqmsg->msg = WM_PAINT;
                return true;
            }
        }
        std::unique_lock lock(SyncMutex());
        // No lock was held between the search and here, so new work may have come in. From this
        // check to SleepLocked the mutex stays held, and no wake-up can slip between. Timers come
        // last, after paint.
        if (pmq->fPaintPending || !pmq->aPosted.empty() || (pmq->fInputQueue && !Queues().aInput.empty())) continue;
        if (TimerTakeLocked(pmq, pqmsg)) return true;
        if (!fBlock) return false;
        // Tells MqNoteWorkLocked that this thread needs waking, and PlatformIdleLocked that it is
        // at rest.
        pmq->fWaiting = true;
        NoteChangeLocked();
        // No predicate: a wake-up runs the loop again, which also takes a
        // timer's new due time into account.
        SleepLocked(lock, TimerWakeLocked(pmq));
        pmq->fWaiting = false;
    }
}

// A program that has no input queue yet is still starting, not idle.
bool PlatformIdleLocked()
{
    bool fInputQueue = false;
    for (MQ *p : Queues().apmq) {
        // An empty input queue is not enough: while its thread handles a message it is not
        // waiting, and what it does may bring more work.
        if (HasWork(p) || (p->fInputQueue && !p->fWaiting)) return false;
        fInputQueue = fInputQueue || p->fInputQueue;
    }
    return fInputQueue && ThreadsIdleLocked();
}

bool WaitPlatformIdle(ULONG ulTimeoutMs)
{
    std::unique_lock lock(SyncMutex());
    // The deadline is fixed once, so changes that wake the wait do not lengthen it.
    return WatchUntilLocked(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(ulTimeoutMs),
                            PlatformIdleLocked);
}

namespace {

void NoteInputLocked()
{
    for (MQ *p : Queues().apmq)
        if (p->fInputQueue) MqNoteWorkLocked(p);
    // Also needed when no input queue exists yet: the event then stays in aInput until a thread
    // creates one.
    NoteChangeLocked();
}

}  // namespace

void InputPost(const RAWINPUT &ri)
{
    if (InputEndsBurst(ri)) return;
    std::lock_guard lock(SyncMutex());
    Queues().aInput.push_back(QUEUED{ri, 0});
    NoteInputLocked();
}

void InputPostFirst(const RAWINPUT &ri)
{
    if (InputEndsBurst(ri)) return;
    std::lock_guard lock(SyncMutex());
    // It passes the queued input only; messages already posted still come first in MqGetMsg.
    Queues().aInput.push_front(QUEUED{ri, 0});
    NoteInputLocked();
}

ULONG InputNewSource()
{
    std::lock_guard lock(SyncMutex());
    // Counts from 1, as 0 stands for input that has no remote source.
    return ++Queues().idLast;
}

bool InputPostFrom(const RAWINPUT &ri, ULONG idSource)
{
    // True because the event was used, not dropped for want of room.
    if (InputEndsBurst(ri)) return true;
    std::lock_guard lock(SyncMutex());
    QUEUES &qs = Queues();
    SOURCE &src = qs.asrc[idSource];
    // Only the last event of the whole queue is compared, so move, press, move stays three events
    // and the press keeps its place. No wake-up is needed: the move being replaced already gave
    // one.
    if (ri.kind == RAW_MOUSEMOVE && !qs.aInput.empty() && qs.aInput.back().idSource == idSource &&
        qs.aInput.back().ri.kind == RAW_MOUSEMOVE) {
        qs.aInput.back().ri = ri;
        return true;
    }
    bool fTake;
    if (ri.kind == RAW_BUTTONUP) {
        // A press taken as the 64th event lets its release in as the 65th, so no button stays
        // down. After a dropped press the release is dropped even if there is room again. A
        // release with no known press obeys the ordinary limit.
        fTake = !src.fPressDropped && (src.fPressTaken || src.cQueued < INPUT_QUEUED_MAX);
        src.fPressTaken = false;
        src.fPressDropped = false;
    } else {
        fTake = src.cQueued < INPUT_QUEUED_MAX;
        if (ri.kind == RAW_BUTTONDOWN) {
            src.fPressTaken = fTake;
            src.fPressDropped = !fTake;
        }
    }
    if (!fTake) return false;
    qs.aInput.push_back(QUEUED{ri, idSource});
    src.cQueued++;
    NoteInputLocked();
    return true;
}

void InputEndSource(ULONG idSource)
{
    std::lock_guard lock(SyncMutex());
    Queues().asrc.erase(idSource);
}

void InputPostMouse(RAWKIND kind, LONG x, LONG y)
{
    RAWINPUT ri = {};
    ri.kind = kind;
    ri.x = x;
    ri.y = y;
    InputPost(ri);
}

}  // namespace plat

using namespace plat;

HMQ WinCreateMsgQueue(HAB, LONG)
{
    // A thread has one queue at most; a second request gets 0.
    if (t_pmq) return 0;
    std::lock_guard lock(SyncMutex());
    MQ *pmq = new MQ();
    pmq->tid = std::this_thread::get_id();
    pmq->pwOwner = &OwnWaiter();
    bool fFirst = true;
    for (MQ *p : Queues().apmq)
        if (p->fInputQueue) fFirst = false;
    // The first queue takes the display's input. Once it is destroyed, the next one created takes
    // over; a queue that already exists is not promoted.
    pmq->fInputQueue = fFirst;
    Queues().apmq.push_back(pmq);
    t_pmq = pmq;
    return (HMQ)Queues().apmq.size();
}

BOOL WinDestroyMsgQueue(HMQ hmq)
{
    // The handle is only tested for 0: the queue destroyed is the calling thread's own.
    if (!t_pmq || hmq == 0) return FALSE;
    std::lock_guard lock(SyncMutex());
    auto &v = Queues().apmq;
    for (size_t i = 0; i < v.size(); i++) {
        if (v[i] == t_pmq) {
            v.erase(v.begin() + i);
            break;
        }
    }
    // Messages may still name this queue through windows that outlived it;
    // the record stays allocated so that they never point at freed memory.
    t_pmq->aPosted.clear();
    t_pmq->aTimers.clear();
    t_pmq->fInputQueue = false;
    t_pmq = nullptr;
    NoteChangeLocked();
    return TRUE;
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    MQ *pmq;
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        WND *pwnd = WndFromHandle(hwnd);
        // Without a window the message goes to the caller's own queue; a handle that finds no
        // window fails.
        pmq = pwnd ? pwnd->pmq : (hwnd == 0 ? t_pmq : nullptr);
    }
    if (!pmq) return FALSE;
    QMSG q = QMSG();
    q.hwnd = hwnd;
    q.msg = msg;
    q.mp1 = mp1;
    q.mp2 = mp2;
    // Taken after DesktopMutex is released; pmq stays valid in between because queue records are
    // never freed.
    std::lock_guard lock(SyncMutex());
    pmq->aPosted.push_back(q);
    MqNoteWorkLocked(pmq);
    return TRUE;
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        WND *pwnd = WndFromHandle(hwnd);
        // The procedure runs directly in the caller, so only the thread whose queue owns the
        // window may send to it; any other gets 0 and nothing runs.
        if (!pwnd || pwnd->pmq != t_pmq) return 0;
    }
    return WndCall(hwnd, msg, mp1, mp2);
}

BOOL WinGetMsg(HAB, PQMSG pqmsg, HWND, ULONG, ULONG)
{
    if (!t_pmq || !pqmsg) return FALSE;
    MqGetMsg(t_pmq, pqmsg, true);
    // The quit message is still copied to the caller; FALSE ends its loop.
    return pqmsg->msg != WM_QUIT;
}

MRESULT WinDispatchMsg(HAB, PQMSG pqmsg)
{
    if (!pqmsg || pqmsg->msg == WM_QUIT) return 0;
    if (pqmsg->msg != WM_PAINT) return WndCall(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
    RECTL rclBefore;
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        WND *pwnd = WndFromHandle(pqmsg->hwnd);
        if (!pwnd) return 0;
        // Kept to compare after the call: an area still exactly the same is taken as not painted
        // and cleared, while one that has changed stays and brings another WM_PAINT.
        rclBefore = pwnd->rclInvalid;
    }
    MRESULT mr = WndCall(pqmsg->hwnd, WM_PAINT, 0, 0);
    // A procedure that never began painting would be asked again and again.
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    // Looked up again, since the procedure may have destroyed the window.
    if (WND *pwnd = WndFromHandle(pqmsg->hwnd)) {
        const RECTL &r = pwnd->rclInvalid;
        if (r.xLeft == rclBefore.xLeft && r.yBottom == rclBefore.yBottom && r.xRight == rclBefore.xRight &&
            r.yTop == rclBefore.yTop)
            pwnd->rclInvalid = RECTL{0, 0, 0, 0};
    }
    return mr;
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
        case WM_PAINT:
            // Painting nothing: the window is valid again.
            WinValidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_CHAR:
        case WM_COMMAND:
        case WM_CONTROL:
        case WM_HSCROLL:
        case WM_VSCROLL: {
            // Keys and notices a window does not handle climb to its owner, or to its parent if it
            // has none. Each step goes through that window's own procedure, and the climb stops
            // below the desktop.
            HWND hwndUp = WinQueryWindow(hwnd, QW_OWNER);
            if (!hwndUp) hwndUp = WinQueryWindow(hwnd, QW_PARENT);
            if (!hwndUp || hwndUp == HWND_DESKTOP) return 0;
            return WinSendMsg(hwndUp, msg, mp1, mp2);
        }
        case WM_CLOSE:
            // Posted, not sent, so messages already in the queue are handled before the loop ends.
            WinPostMsg(hwnd, WM_QUIT, 0, 0);
            return 0;
        default:
            return 0;
    }
}

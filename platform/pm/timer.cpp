// SPDX-License-Identifier: GPL-3.0-or-later
// Window timers, on one clock: the steady clock, or one that moves only when
// TimerAdvanceClock says (the test interface's), so that a timed behaviour
// can be checked step by step on a machine of any speed.
#include "platform/pm/timer.h"

#include <algorithm>

#include "platform/core/sync.h"
#include "platform/pm/window.h"

namespace plat {

namespace {

using Clock = std::chrono::steady_clock;

bool g_fStepClock = false;  // guarded by SyncMutex(), as is the time below
int64_t g_msStepClock = 0;

int64_t RealMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

int64_t NowLocked() { return g_fStepClock ? g_msStepClock : RealMs(); }

}  // namespace

bool TimerDueLocked(const MQ *pmq)
{
    if (pmq->aTimers.empty()) return false;
    int64_t msNow = NowLocked();
    for (const TIMER &t : pmq->aTimers)
        if (t.msDue <= msNow) return true;
    return false;
}

bool TimerTakeLocked(MQ *pmq, PQMSG pqmsg)
{
    int64_t msNow = NowLocked();
    TIMER *pDue = nullptr;
    for (TIMER &t : pmq->aTimers)
        if (t.msDue <= msNow && (!pDue || t.msDue < pDue->msDue)) pDue = &t;
    if (!pDue) return false;
    pDue->msDue = msNow + pDue->msPeriod;
    *pqmsg = QMSG();
    pqmsg->hwnd = pDue->hwnd;
    pqmsg->msg = WM_TIMER;
    pqmsg->mp1 = MPFROMSHORT(pDue->id);
    return true;
}

Clock::time_point TimerWakeLocked(const MQ *pmq)
{
    if (g_fStepClock || pmq->aTimers.empty()) return Clock::time_point::max();
    int64_t msDue = pmq->aTimers.front().msDue;
    for (const TIMER &t : pmq->aTimers)
        msDue = std::min(msDue, t.msDue);
    return Clock::time_point(std::chrono::milliseconds(msDue));
}

void TimerForgetWindow(MQ *pmq, HWND hwnd)
{
    std::lock_guard lock(SyncMutex());
    auto &a = pmq->aTimers;
    a.erase(std::remove_if(a.begin(), a.end(), [hwnd](const TIMER &t) { return t.hwnd == hwnd; }), a.end());
}

void TimerAdvanceClock(ULONG ulMs)
{
    std::lock_guard lock(SyncMutex());
    if (!g_fStepClock) g_msStepClock = RealMs();
    g_fStepClock = true;
    g_msStepClock += ulMs;
    MqNoteClockLocked();
}

}  // namespace plat

using namespace plat;

// A window's timer, in its own thread's queue; starting it again with the
// same id sets it going with the new period.
ULONG WinStartTimer(HAB, HWND hwnd, ULONG idTimer, ULONG dtTimeout)
{
    MQ *pmq;
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        WND *pwnd = WndFromHandle(hwnd);
        pmq = pwnd && hwnd != HWND_DESKTOP ? pwnd->pmq : nullptr;
    }
    if (!pmq || idTimer == 0 || idTimer > 0xFFFF) return 0;
    std::lock_guard lock(SyncMutex());
    int64_t msDue = NowLocked() + dtTimeout;
    auto it = std::find_if(pmq->aTimers.begin(), pmq->aTimers.end(),
                           [&](const TIMER &t) { return t.hwnd == hwnd && t.id == idTimer; });
    if (it == pmq->aTimers.end())
        pmq->aTimers.push_back(TIMER{hwnd, (USHORT)idTimer, dtTimeout, msDue});
    else
        *it = TIMER{hwnd, (USHORT)idTimer, dtTimeout, msDue};
    MqNoteWorkLocked(pmq);
    return idTimer;
}

BOOL WinStopTimer(HAB, HWND hwnd, ULONG idTimer)
{
    MQ *pmq;
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        WND *pwnd = WndFromHandle(hwnd);
        pmq = pwnd ? pwnd->pmq : nullptr;
    }
    if (!pmq) return FALSE;
    std::lock_guard lock(SyncMutex());
    auto it = std::find_if(pmq->aTimers.begin(), pmq->aTimers.end(),
                           [&](const TIMER &t) { return t.hwnd == hwnd && t.id == idTimer; });
    if (it == pmq->aTimers.end()) return FALSE;
    pmq->aTimers.erase(it);
    MqNoteWorkLocked(pmq);
    return TRUE;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Window timers: WinStartTimer and WinStopTimer keep them in the owning
// thread's queue, which delivers WM_TIMER when nothing else is to be done.
// Everything here runs with SyncMutex() held.
#pragma once

#include <chrono>

#include "platform/pm/queue.h"

namespace plat {

// A timer of the queue is due.
bool TimerDueLocked(const MQ *pmq);

// Takes the timer that has been due longest, sets it going again and fills
// in its WM_TIMER; false when none is due. Missed periods are not made up.
bool TimerTakeLocked(MQ *pmq, PQMSG pqmsg);

// When a blocked queue must wake up for its next timer (the far future for
// none, and for the clock that only TimerAdvanceClock moves).
std::chrono::steady_clock::time_point TimerWakeLocked(const MQ *pmq);

// Drops the timers of a window that is being destroyed; takes SyncMutex.
void TimerForgetWindow(MQ *pmq, HWND hwnd);

// Moves the timers' clock on by ulMs; from the first call on, that clock
// moves only so, and a timer is due only when the caller says. Takes SyncMutex.
void TimerAdvanceClock(ULONG ulMs);

}  // namespace plat

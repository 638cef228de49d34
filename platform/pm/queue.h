// SPDX-License-Identifier: GPL-3.0-or-later
// Message queues, one per thread that asks for one, and the raw input that
// the display delivers to the first of them. Guarded by SyncMutex().
#pragma once

#include <deque>
#include <thread>
#include <vector>

#include "platform/core/handoff.h"
#include "platform/pm/backend.h"
#include "platform/win.h"

namespace plat {

struct TIMER {
    HWND hwnd;
    USHORT id;
    ULONG msPeriod;
    int64_t msDue;  // on the timers' clock
};

struct MQ {
    std::thread::id tid;
    std::deque<QMSG> aPosted;
    std::vector<TIMER> aTimers;
    bool fWaiting = false;       // blocked in WinGetMsg with nothing to do
    WAITER *pwOwner = nullptr;   // wakes the owner out of that wait
    bool fPaintPending = false;  // a window of this queue became invalid
    bool fInputQueue = false;    // the queue that receives the display's input
    ULONG cQuit = 0;             // WM_QUIT seen by TestRunUntilIdle
};

MQ *MqCurrent();            // the calling thread's queue, or null
MQ *MqInput();              // the queue that receives input, or null
void MqNotePaint(MQ *pmq);  // takes SyncMutex

// With SyncMutex held: pmq was given work or its timers changed; its owner,
// if blocked in WinGetMsg, looks again. MqNoteClockLocked: the timers' clock
// moved, so every blocked owner looks again.
void MqNoteWorkLocked(MQ *pmq);
void MqNoteClockLocked();

// Takes the next message: posted, then input, then paint, then a due timer; with fBlock false
// returns false at once when there is nothing.
bool MqGetMsg(MQ *pmq, PQMSG pqmsg, bool fBlock);

// With SyncMutex held: the queue has messages, input, paint or a due timer
// to give. A timer that is not yet due is no work: the platform is idle
// while a held button waits for its next repeat.
bool MqHasWorkLocked(MQ *pmq);

// With SyncMutex held: the input queue waits with nothing to do and every
// platform thread is blocked.
bool PlatformIdleLocked();
bool WaitPlatformIdle(ULONG ulTimeoutMs);

// Turns one raw event into a message for a window, or handles it; false if
// nothing is to be dispatched.
bool InputTranslate(const RAWINPUT &ri, PQMSG pqmsg);

// From any thread, as the event arrives: Esc or the window's close, while a
// burst waits on a device, ends that burst. True when the event is spent by
// it (Esc is; the close still closes).
bool InputEndsBurst(const RAWINPUT &ri);

}  // namespace plat

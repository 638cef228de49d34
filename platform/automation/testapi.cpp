// SPDX-License-Identifier: GPL-3.0-or-later
// The test interface: input as a user gives it, waiting for idle, pixels,
// the message hook and the window timers' clock.
#include "platform/testapi.h"

#include <chrono>

#include "platform/automation/script.h"
#include "platform/core/sync.h"
#include "platform/dos/idle.h"
#include "platform/pm/queue.h"
#include "platform/pm/timer.h"
#include "platform/pm/window.h"

namespace plat {

void TestSetMsgHook(PFNMSGHOOK pfn) { WndSetMsgHook(pfn); }

void TestAdvanceClock(ULONG ulMs) { TimerAdvanceClock(ulMs); }

bool TestRunUntilIdle(ULONG ulTimeoutMs)
{
    // A thread without a message queue gets false at once, with nothing dispatched.
    MQ *pmq = MqCurrent();
    if (!pmq) return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ulTimeoutMs);
    for (;;) {
        QMSG q;
        // Empties the queue first. WM_QUIT is counted, not dispatched, and does not end the loop;
        // TestQuitCount reads that count.
        while (MqGetMsg(pmq, &q, false)) {
            if (q.msg == WM_QUIT)
                pmq->cQuit++;
            else
                WinDispatchMsg(0, &q);
        }
        // A message can arrive after the loop above found none, so the queue is checked again
        // under the lock, together with the threads.
        std::unique_lock lock(SyncMutex());
        if (!MqHasWorkLocked(pmq) && ThreadsIdleLocked()) return true;
        WatchUntilLocked(lock, deadline, [pmq] { return MqHasWorkLocked(pmq) || ThreadsIdleLocked(); });
        // The deadline counts only while the queue is empty: waiting messages get another round
        // first, so the call can outlast ulTimeoutMs.
        if (std::chrono::steady_clock::now() >= deadline && !MqHasWorkLocked(pmq)) return ThreadsIdleLocked();
    }
}

ULONG TestQuitCount()
{
    MQ *pmq = MqCurrent();
    return pmq ? pmq->cQuit : 0;
}

void TestMouseMove(LONG x, LONG y) { InputPostMouse(RAW_MOUSEMOVE, x, y); }

void TestPress(LONG x, LONG y)
{
    InputPostMouse(RAW_MOUSEMOVE, x, y);
    InputPostMouse(RAW_BUTTONDOWN, x, y);
}

void TestRelease(LONG x, LONG y)
{
    InputPostMouse(RAW_MOUSEMOVE, x, y);
    InputPostMouse(RAW_BUTTONUP, x, y);
}

void TestClick(LONG x, LONG y)
{
    TestPress(x, y);
    // TestPress has already moved the pointer here, so a click is three raw events: move, button
    // down, button up.
    InputPostMouse(RAW_BUTTONUP, x, y);
}

bool TestKey(PCSZ pszName)
{
    RAWINPUT ri;
    // An unknown name posts nothing.
    if (!KeyFromName(pszName, &ri)) return false;
    InputPost(ri);
    return true;
}

void TestType(PCSZ pszText) { PostTypedText(pszText); }

void TestCloseRequest()
{
    RAWINPUT ri = {};
    ri.kind = RAW_CLOSE;
    InputPost(ri);
}

void TestCloseMain()
{
    RAWINPUT ri = {};
    ri.kind = RAW_CLOSEMAIN;
    InputPost(ri);
}

bool TestWaitIdle(ULONG ulTimeoutMs) { return WaitPlatformIdle(ulTimeoutMs); }

uint32_t TestPixel(LONG x, LONG y)
{
    if (x < 0 || y < 0 || x >= DESKTOP_CX || y >= DESKTOP_CY) return 0;
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    FbLandPending();
    return FbPixel(x, y);
}

void TestPixels(const RECTL &rcl, uint32_t *pulRgb)
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    FbLandPending();
    // Rows run from the bottom up, with xRight and yTop exclusive: xLeft 0, xRight 3, yBottom 0,
    // yTop 2 writes 6 values, the row y = 0 first. Points off the desktop still take their place,
    // as 0, so pulRgb needs room for the whole rectangle.
    for (LONG y = rcl.yBottom; y < rcl.yTop; y++)
        for (LONG x = rcl.xLeft; x < rcl.xRight; x++)
            *pulRgb++ = x < 0 || y < 0 || x >= DESKTOP_CX || y >= DESKTOP_CY ? 0 : FbPixel(x, y);
}

bool TestShot(PCSZ pszPath) { return WriteDesktopPng(pszPath); }

}  // namespace plat

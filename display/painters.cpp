// SPDX-License-Identifier: GPL-3.0-or-later
// The painter threads and the repaint protocol that wakes them.
#include "display/display.h"

#include "common/state.h"

PFNPASSHOOK pfnPassHook = NULL;

typedef void (*PFNDRAWPANE)(HPS hps);

// One painter: each post of its event gives a pass, and posts that come
// before the event is reset fold into that one pass. A wait or a lock that
// fails (a semaphore that could not be created) ends the thread rather than
// leaving it to draw without end or without the lock.
static void RunPainter(HEV hev, HWND hwndPane, PFNDRAWPANE pfnDraw)
{
    HMTX hmtx = appstate.hmtxBuffer;
    ULONG ulPosts;
    HPS hps;

    for (;;) {
        if (DosWaitEventSem(hev, SEM_INDEFINITE_WAIT) != NO_ERROR) return;
        if (DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT) != NO_ERROR) return;
        DosResetEventSem(hev, &ulPosts);
        hps = WinGetPS(hwndPane);
        if (pfnPassHook) pfnPassHook(hwndPane);
        pfnDraw(hps);
        DosReleaseMutexSem(hmtx);
        WinReleasePS(hps);
    }
}

void AnalogPainter(ULONG ulArg)
{
    (void)ulArg;
    RunPainter(appstate.hevAnalog, appstate.hwndAnalog, DrawAnalogPane);
}

void DigitalPainter(ULONG ulArg)
{
    (void)ulArg;
    RunPainter(appstate.hevDigital, appstate.hwndDigital, DrawDigitalPane);
}

void StartPainters(void)
{
    DosCreateEventSem(NULL, &appstate.hevAnalog, 0, FALSE);
    DosCreateEventSem(NULL, &appstate.hevDigital, 0, FALSE);
    DosCreateMutexSem(NULL, &appstate.hmtxBuffer, 0, FALSE);
    DosCreateThread(&appstate.tidAnalog, AnalogPainter, 0, 0, 8192);
    DosCreateThread(&appstate.tidDigital, DigitalPainter, 0, 0, 8192);
}

// Taking the lock waits for the pass that may be running; keeping it, to the
// end of the process, keeps every later pass from starting, so no painter
// draws while the windows are destroyed.
void StopPainters(void) { DosRequestMutexSem(appstate.hmtxBuffer, SEM_INDEFINITE_WAIT); }

// The update rectangle, in the client's coordinates, is compared with the
// pane rectangles, in the frame's, without conversion: the client fills the
// frame, so the two differ by the frame's border at most.
void ForwardPaint(HWND hwnd)
{
    RECTL rclUpdate = {0, 0, 0, 0};
    RECTL rclPane = {0, 0, 0, 0};
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rclUpdate);

    WinIntersectRect(appstate.hab, &rclPane, &appstate.rclAnalog, &rclUpdate);
    if (!WinIsRectEmpty(appstate.hab, &rclPane)) DosPostEventSem(appstate.hevAnalog);
    rclPane = RECTL{0, 0, 0, 0};
    WinIntersectRect(appstate.hab, &rclPane, &appstate.rclDigital, &rclUpdate);
    if (!WinIsRectEmpty(appstate.hab, &rclPane)) DosPostEventSem(appstate.hevDigital);
    WinEndPaint(hps);
}

// The passes that follow draw no cursor bar, so the repaint takes it away.
void RepaintPanes(void)
{
    appstate.fCursorShown = 0;
    ForgetCursorBar();
    WinInvalidateRect(appstate.hwndFrame, &appstate.rclAnalog, TRUE);
    WinInvalidateRect(appstate.hwndFrame, &appstate.rclDigital, TRUE);
}

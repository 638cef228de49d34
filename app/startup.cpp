// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include "app/client.h"
#include "app/controls.h"
#include "app/texts.h"
#include "capture/capture.h"
#include "common/ids.h"
#include "common/state.h"
#include "display/display.h"

// Brings the program up in dependent steps: window system, message queue, window class, frame,
// controls, painters. A failed step skips those that need it and leaves hwndFrame 0, provided it
// was 0 on entry.
#define FCF_MAINWINDOW 0x41004817UL

BOOL StartProgram(HMQ *phmq, HWND *phwndClient)
{
    ULONG flCreate = FCF_MAINWINDOW;

    *phmq = 0;
    *phwndClient = 0;
    appstate.rclAnalog = rclAnalogPane;
    appstate.rclDigital = rclDigitalPane;
    GetDataSelector(&appstate.selData);

    appstate.hab = WinInitialize(0);
    if (appstate.hab != 0) *phmq = WinCreateMsgQueue(appstate.hab, 0);
    if (*phmq != 0 && WinRegisterClass(appstate.hab, "samplevindu", ClientWndProc, 0, 0)) {
        appstate.hwndFrame = WinCreateStdWindow(HWND_DESKTOP, FS_BORDER, &flCreate, "samplevindu", szTitle, 0,
                                                NULLHANDLE, ID_RESOURCES, phwndClient);
    }
    // What was obtained so far is not released here: main frees the queue and hab on this path
    // too.
    if (appstate.hwndFrame == 0) return FALSE;
    CreateControls(appstate.hwndFrame);
    StartPainters();
    return TRUE;
}

// Start-up, the message loop, and the teardown of what start-up obtained.
#include "app/client.h"
#include "app/controls.h"
#include "app/texts.h"
#include "capture/capture.h"
#include "common/ids.h"
#include "common/state.h"
#include "display/display.h"

#define FCF_MAINWINDOW 0x41004817UL

int main(void)
{
    HMQ hmq = 0;
    ULONG flCreate = FCF_MAINWINDOW;
    HWND hwndClient = 0;
    QMSG qmsg;

    appstate.rclAnalog = RECTL{143, 23, 624, 154};
    appstate.rclDigital = RECTL{143, 207, 624, 366};
    GetDataSelector(&appstate.selData);

    appstate.hab = WinInitialize(0);
    if (appstate.hab != 0) hmq = WinCreateMsgQueue(appstate.hab, 0);
    if (hmq != 0 && WinRegisterClass(appstate.hab, "samplevindu", ClientWndProc, 0, 0)) {
        appstate.hwndFrame = WinCreateStdWindow(HWND_DESKTOP, FS_BORDER, &flCreate, "samplevindu", szTitle, 0,
                                                NULLHANDLE, ID_RESOURCES, &hwndClient);
    }
    if (appstate.hwndFrame != 0) {
        CreateControls(appstate.hwndFrame);
        StartPainters();
        while (WinGetMsg(appstate.hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(appstate.hab, &qmsg);
        // The painters stop drawing before the windows they draw into go.
        StopPainters();
        WinDestroyWindow(appstate.hwndFrame);
    }
    if (hmq != 0) WinDestroyMsgQueue(hmq);
    if (appstate.hab != 0) WinTerminate(appstate.hab);
    return 0;
}

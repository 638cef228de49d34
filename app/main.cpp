// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, the message loop, and the teardown of what start-up obtained.
#include "app/startup.h"
#include "common/state.h"
#include "display/display.h"

int main(void)
{
    HMQ hmq = 0;
    HWND hwndClient = 0;
    QMSG qmsg;

    if (StartProgram(&hmq, &hwndClient)) {
        while (WinGetMsg(appstate.hab, &qmsg, NULLHANDLE, 0, 0))
            WinDispatchMsg(appstate.hab, &qmsg);
        // The painters stop drawing before the windows they draw into go.
        StopPainters();
        WinDestroyWindow(appstate.hwndFrame);
    }
    if (hmq != 0) WinDestroyMsgQueue(hmq);
    if (appstate.hab != 0) WinTerminate(appstate.hab);
    return 0;
}

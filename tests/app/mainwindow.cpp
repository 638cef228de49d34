#include "tests/app/mainwindow.h"

#include <cstdlib>

#include "app/client.h"
#include "app/controls.h"
#include "app/texts.h"
#include "capture/capture.h"
#include "common/ids.h"
#include "common/state.h"
#include "display/display.h"
#include "platform/testapi.h"

namespace apptest {

HWND StartMainWindow() {
    static HWND hwndClient = [] {
        setenv("PM_DISPLAY", "headless", 0);
        HWND hwnd = 0;
        ULONG flCreate = 0x41004817;
        appstate.rclAnalog = RECTL{143, 23, 624, 154};
        appstate.rclDigital = RECTL{143, 207, 624, 366};
        GetDataSelector(&appstate.selData);
        appstate.hab = WinInitialize(0);
        WinCreateMsgQueue(appstate.hab, 0);
        WinRegisterClass(appstate.hab, "samplevindu", ClientWndProc, 0, 0);
        appstate.hwndFrame = WinCreateStdWindow(HWND_DESKTOP, FS_BORDER, &flCreate, "samplevindu", szTitle, 0,
                                                NULLHANDLE, ID_RESOURCES, &hwnd);
        CreateControls(appstate.hwndFrame);
        StartPainters();
        plat::TestRunUntilIdle();
        return hwnd;
    }();
    return hwndClient;
}

uint32_t DigitalPel(LONG x, LONG y) { return plat::TestPixel(DeskX(140 + x), DeskY(205 + y)); }
uint32_t AnalogPel(LONG x, LONG y) { return plat::TestPixel(DeskX(140 + x), DeskY(20 + y)); }

}  // namespace apptest

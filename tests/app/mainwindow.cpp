// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/mainwindow.h"

#include <cstdlib>

#include "app/startup.h"
#include "platform/testapi.h"

namespace apptest {

// Starts the program on the first call and hands later callers the same client window; the pixel
// readers shift pane coordinates to the desktop.
HWND StartMainWindow()
{
    static HWND hwndClient = [] {
        // The final 0 keeps a PM_DISPLAY already set in the environment.
        setenv("PM_DISPLAY", "headless", 0);
        HMQ hmq = 0;
        HWND hwnd = 0;
        StartProgram(&hmq, &hwnd);
        plat::TestRunUntilIdle();
        return hwnd;
    }();
    return hwndClient;
}

uint32_t DigitalPel(LONG x, LONG y) { return plat::TestPixel(DeskX(140 + x), DeskY(205 + y)); }
uint32_t AnalogPel(LONG x, LONG y) { return plat::TestPixel(DeskX(140 + x), DeskY(20 + y)); }

}  // namespace apptest

// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/driver.h"

#include <thread>

#include "common/state.h"
#include "platform/testapi.h"
#include "tests/app/mainwindow.h"

namespace apptest {

bool Idle() { return plat::TestWaitIdle(30000); }

void RunWithDriver(const std::function<void()> &fnDriver)
{
    StartMainWindow();
    // The close comes last because the loop below must keep dispatching while fnDriver acts;
    // WinGetMsg returns false on WM_QUIT, and only then is the thread joined.
    std::thread driver([&] {
        Idle();
        fnDriver();
        Idle();
        plat::TestCloseMain();
    });
    QMSG qmsg;
    while (WinGetMsg(appstate.hab, &qmsg, NULLHANDLE, 0, 0))
        WinDispatchMsg(appstate.hab, &qmsg);
    driver.join();
}

}  // namespace apptest

#include "tests/app/driver.h"

#include <thread>

#include "common/state.h"
#include "platform/pm/display.h"
#include "platform/pm/queue.h"
#include "tests/app/mainwindow.h"

namespace apptest {

bool Idle() { return plat::WaitPlatformIdle(30000); }

void RunWithDriver(const std::function<void()> &fnDriver) {
    StartMainWindow();
    std::thread driver([&] {
        Idle();
        fnDriver();
        Idle();
        plat::RAWINPUT ri = {};
        ri.kind = plat::RAW_CLOSEMAIN;
        plat::InputPost(ri);
    });
    QMSG qmsg;
    while (WinGetMsg(appstate.hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(appstate.hab, &qmsg);
    driver.join();
}

}  // namespace apptest

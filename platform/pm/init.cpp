// SPDX-License-Identifier: GPL-3.0-or-later
// Connecting a thread to the window system: the desktop, the font, the
// display, the layer's classes, the script.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/pm/backend.h"
#include "platform/pm/focus.h"
#include "platform/pm/services.h"
#include "platform/pm/window.h"
#include "platform/record/record.h"
#include "platform/text/font.h"

namespace plat {

namespace {

std::atomic<ULONG> g_cHab{0};
// The first thread's connection has ended: the main window is gone, and what
// is left for the end (the recordings) is being done.
std::atomic<bool> g_fEnding{false};

// SIGINT and SIGTERM end the program its own way: they become the close
// request of the main window, or, once it has gone, leave the end to go on.
// A second one ends the process at once.
void WatchSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        int sig;
        sigwait(&set, &sig);
        // A signal during start-up waits for the window it is to close.
        while (!MainFrameExists() && !g_fEnding)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!g_fEnding) {
            RAWINPUT ri = {};
            ri.kind = RAW_CLOSEMAIN;
            InputPostFirst(ri);
        }
        sigwait(&set, &sig);
        IoRecordAbandon("the program was ended at once by a second signal");
        _exit(128 + sig);
    }).detach();
}

void Start()
{
    WndInitDesktop();
    if (!FontInit()) exit(1);
    WatchSignals();
    DisplayOpen();
    RegisterFrameClasses(1);
    RegisterControlClasses(1);
    ScriptStart();
}

}  // namespace

}  // namespace plat

using namespace plat;

HAB WinInitialize(ULONG)
{
    static std::once_flag once;
    std::call_once(once, Start);
    return ++g_cHab;
}

BOOL WinTerminate(HAB hab)
{
    if (hab == 0) return FALSE;
    // The first thread's connection carries the display with it.
    if (hab == 1) {
        g_fEnding = true;
        const bool fScriptDone = ScriptEnd();
        DisplayClose();
        // Through exit, as main ends, so that what is left for the end (the
        // recordings still being written) is done.
        if (!fScriptDone) exit(2);
    }
    return TRUE;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Connecting a thread to the window system: the desktop, the font, the
// display backend chosen by PM_DISPLAY, the layer's classes, the script.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "platform/pm/backend.h"
#include "platform/pm/focus.h"
#include "platform/pm/services.h"
#include "platform/pm/window.h"
#include "platform/text/font.h"

namespace plat {

namespace {

std::atomic<const BACKEND *> g_pBackend{nullptr};
std::atomic<ULONG> g_cHab{0};

// PM_DISPLAY's names; the first is the one an unset or empty PM_DISPLAY chooses.
struct DISPLAYNAME {
    const char *pszName;
    const BACKEND *pBackend;
};
constexpr DISPLAYNAME g_aDisplays[] = {
    {"sdl", &g_backendSdl},
    {"vnc", &g_backendVnc},
    {"headless", &g_backendHeadless},
};

const BACKEND *ChooseBackend()
{
    const char *psz = getenv("PM_DISPLAY");
    if (!psz || !*psz) return g_aDisplays[0].pBackend;
    std::string strNames;
    for (const DISPLAYNAME &d : g_aDisplays) {
        if (!strcmp(psz, d.pszName)) return d.pBackend;
        strNames += strNames.empty() ? "" : &d == std::end(g_aDisplays) - 1 ? " or " : ", ";
        strNames += d.pszName;
    }
    fprintf(stderr, "PM_DISPLAY=%s: unknown display (use %s)\n", psz, strNames.c_str());
    exit(2);
}

// SIGINT and SIGTERM end the program its own way: they become the close
// request of the main window. A second one ends the process at once.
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
        while (!MainFrameExists())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        RAWINPUT ri = {};
        ri.kind = RAW_CLOSEMAIN;
        InputPost(ri);
        sigwait(&set, &sig);
        _exit(128 + sig);
    }).detach();
}

void Start()
{
    WndInitDesktop();
    if (!FontInit()) exit(1);
    WatchSignals();
    const BACKEND *pb = ChooseBackend();
    if (!pb->pfnOpen()) exit(1);
    g_pBackend = pb;
    RegisterFrameClasses(1);
    RegisterControlClasses(1);
    ScriptStart();
}

}  // namespace

void DisplayChanged()
{
    if (const BACKEND *pb = g_pBackend) pb->pfnChanged();
}

void DisplaySetTitle(PCSZ pszTitle)
{
    if (const BACKEND *pb = g_pBackend) pb->pfnTitle(pszTitle);
}

void DisplaySetIcon(const ICONTEMPLATE *pIcon)
{
    if (const BACKEND *pb = g_pBackend) pb->pfnIcon(pIcon);
}

void DisplayMinimize()
{
    if (const BACKEND *pb = g_pBackend) pb->pfnMinimize();
}

void DisplayAlarm()
{
    if (const BACKEND *pb = g_pBackend) pb->pfnAlarm();
}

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
        ScriptEnd();
        if (const BACKEND *pb = g_pBackend.exchange(nullptr)) pb->pfnClose();
    }
    return TRUE;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The display: the backend that PM_DISPLAY chooses, and the window core's
// calls that reach it.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pm/backend.h"
#include "platform/pm/services.h"
#include "platform/text/quote.h"

namespace plat {

namespace {

// Null until DisplayOpen has opened a backend, and null again from DisplayClose on. The calls
// below load it once into a local, so a thread that draws while the program ends cannot find it
// null between the test and the call.
std::atomic<const BACKEND *> g_pBackend{nullptr};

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
    std::vector<std::string> astrNames;
    for (const DISPLAYNAME &d : g_aDisplays) {
        // The match is exact and case counts: "vnc" is taken, "VNC" ends in the message below and
        // exit status 2.
        if (!strcmp(psz, d.pszName)) return d.pBackend;
        astrNames.push_back(d.pszName);
    }
    fprintf(stderr, "PM_DISPLAY=%s: unknown display (use %s)\n", psz, ListedWithOr(astrNames).c_str());
    exit(2);
}

}  // namespace

void DisplayOpen()
{
    const BACKEND *pb = ChooseBackend();
    if (!pb->pfnOpen()) exit(1);
    // Stored only after pfnOpen has returned true, so that no call from the window core reaches a
    // backend that is not open.
    g_pBackend = pb;
}

void DisplayClose()
{
    // The exchange clears the pointer before pfnClose runs: later calls do nothing, and a second
    // DisplayClose closes nothing.
    if (const BACKEND *pb = g_pBackend.exchange(nullptr)) pb->pfnClose();
}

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

void DisplayBusy(bool fBusy)
{
    if (const BACKEND *pb = g_pBackend) pb->pfnBusy(fBusy);
}

}  // namespace plat

// SPDX-License-Identifier: GPL-3.0-or-later
// The headless display: the framebuffer alone, seen through screenshots.
#include "platform/pm/backend.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

namespace plat {

namespace {

// No speaker and no window: the one trace of the alarm is a line on stderr.
void Alarm() { fprintf(stderr, "%s: the alarm sounded\n", program_invocation_short_name); }

// Without a script nothing shows the window or drives it; a run that would
// otherwise wait for a signal in silence says so once.
bool Open()
{
    const char *pszScript = getenv("PM_SCRIPT");
    if (!pszScript || !*pszScript)
        fprintf(stderr,
                "%s: PM_DISPLAY=headless without PM_SCRIPT: nothing shows the window or drives it, so the "
                "program waits for SIGTERM or SIGINT (a script: PM_DISPLAY=headless PM_SCRIPT=file %s)\n",
                program_invocation_short_name, program_invocation_name);
    return true;
}

}  // namespace

// No pointer either: the busy sign is only the window core's state (BusyShown),
// which a script's run has no use for on stderr.
const BACKEND g_backendHeadless = {.pfnOpen = Open, .pfnAlarm = Alarm};

}  // namespace plat

// SPDX-License-Identifier: GPL-3.0-or-later
// The headless display: the framebuffer alone, seen through screenshots.
#include "platform/pm/backend.h"

#include <errno.h>
#include <stdio.h>

namespace plat {

namespace {

// No speaker and no window: the one trace of the alarm is a line on stderr.
void Alarm() { fprintf(stderr, "%s: the alarm sounded\n", program_invocation_short_name); }

}  // namespace

// No pointer either: the busy sign is only the window core's state (BusyShown),
// which a script's run has no use for on stderr.
const BACKEND g_backendHeadless = {.pfnAlarm = Alarm};

}  // namespace plat

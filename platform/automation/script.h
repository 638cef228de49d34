// SPDX-License-Identifier: GPL-3.0-or-later
// The key names, typed text and screenshots that the automation script
// (PM_SCRIPT) shares with the test interface.
#pragma once

#include "platform/pm/backend.h"

namespace plat {

// A key name of the script ("Enter", "Alt+F", "Shift+Tab", "F10", ...) as
// a raw key event; false for an unknown name.
bool KeyFromName(PCSZ pszName, RAWINPUT *pri);

// UTF-8 text as code page 865 characters, one raw event each.
void PostTypedText(PCSZ pszUtf8);

// The whole desktop as an 8-bit RGB PNG.
bool WriteDesktopPng(PCSZ pszPath);

// Waits until the platform is idle, as each command of the script does:
// false once the program has been busy for ulIdleMs, not counting the time
// a burst waits on a device (an analyser at a slow rate, a trigger), which
// has bounds of its own and which Esc, the close or SIGTERM end.
bool ScriptWaitIdle(ULONG ulIdleMs);

}  // namespace plat

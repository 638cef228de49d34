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

}  // namespace plat

// SPDX-License-Identifier: GPL-3.0-or-later
// What the frame, menu, dialog and control procedures of the layer need from
// the window core beyond the public calls, and what the core calls in the
// layers above it (they define it; the core includes none of them).
#pragma once

#include "platform/win.h"

namespace plat {

// A resource of the program's own module, or null.
const void *FindResource(USHORT usType, USHORT id);

// Sets the text the window system keeps for a window without sending it
// anything (an entry field records its edits this way).
void WndSetText(HWND hwnd, PCSZ psz);

// A transparent window (a group box) neither clips the windows beneath it
// nor takes the mouse: both go through to what lies below.
void WndSetTransparent(HWND hwnd, bool fTransparent);

// Opens the display that PM_DISPLAY names, or ends the run (status 2 for a
// name it does not know, 1 for a display that cannot be opened); closes it.
void DisplayOpen();
void DisplayClose();

// The main frame's title and icon, minimising, the bell and the busy sign, for the host display.
void DisplaySetTitle(PCSZ pszTitle);
void DisplaySetIcon(const ICONTEMPLATE *pIcon);
void DisplayMinimize();
void DisplayAlarm();
void DisplayBusy(bool fBusy);

// Defined by the drawing calls: paints rcl of the desktop (desktop
// coordinates) in its background colour, around the windows on it. With
// DesktopMutex held.
void PaintDesktop(const RECTL &rcl);

// Defined above the core, called by WinInitialize once: the layer's window
// classes, then the automation script.
void RegisterFrameClasses(HAB hab);    // the frame, its title bar and menus (frame/)
void RegisterControlClasses(HAB hab);  // the standard controls (controls/register.cpp)
// Starts the automation script's thread if PM_SCRIPT names a script; a
// script that cannot be read or parsed ends the run with its file and line on
// stderr.
void ScriptStart();
// Called by the first thread's WinTerminate, as the program ends: false
// where the script has commands not yet begun, the first one's line told on
// stderr; the run then ends with exit status 2.
bool ScriptEnd();

}  // namespace plat

// SPDX-License-Identifier: GPL-3.0-or-later
// main's start-up, which the program's tests run too.
#pragma once

#include "platform/os.h"

// Steps 1 to 8 of main: stores the pane rectangles, takes the data selector,
// connects the thread to the window system, registers the client class,
// creates the main window with its controls and starts the painters. TRUE
// when the main window is there; *phmq gets the message queue (0 if none)
// and *phwndClient the client window.
BOOL StartProgram(HMQ *phmq, HWND *phwndClient);

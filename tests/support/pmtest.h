// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up for tests that need the window system: a headless display,
// a message queue on the test thread, and a recording window class.
#pragma once

#include <string>
#include <vector>

#include "platform/os.h"
#include "platform/testapi.h"

namespace pmtest {

// Connects the calling (test) thread once, with the headless display.
HAB Init();

// One message as a window procedure received it.
struct MSGREC {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
};

// Messages received by windows of the class "pmtest.rec" since the last Clear.
std::vector<MSGREC> &Log();
void Clear();
std::vector<ULONG> Messages(HWND hwnd);  // the message numbers one window received

// A visible window of the recording class: a top-level one when hwndParent is
// HWND_DESKTOP. Its procedure records and then answers with WinDefWindowProc,
// painting its whole area in lColor on WM_PAINT.
HWND MakeWindow(HWND hwndParent, LONG x, LONG y, LONG cx, LONG cy, LONG lColor = CLR_PALEGRAY, ULONG id = 0);

}  // namespace pmtest

// SPDX-License-Identifier: GPL-3.0-or-later
// The program's main window, set up in the test process by main's start-up
// (steps 1 to 8), once for the whole test binary.
#pragma once

#include "platform/os.h"

namespace apptest {

// The client window; the frame is appstate.hwndFrame.
HWND StartMainWindow();

// Desktop coordinates of a point given in frame coordinates: the frame
// stands at (0, 10) of the screen.
inline LONG DeskX(LONG x) { return x; }
inline LONG DeskY(LONG y) { return y + 10; }

// The pixel at (x, y) of the Digital or the Analog pane's own coordinates.
uint32_t DigitalPel(LONG x, LONG y);
uint32_t AnalogPel(LONG x, LONG y);

}  // namespace apptest

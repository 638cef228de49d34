// SPDX-License-Identifier: GPL-3.0-or-later
// The focus, the mouse capture and the active window. Guarded by DesktopMutex().
#pragma once

#include "platform/types.h"

namespace plat {

// A destroyed or hidden subtree loses the focus, the capture and activation.
void FocusForgetSubtree(HWND hwnd);
void FocusForgetHidden(HWND hwnd);

// Whether the program's main frame window exists yet.
bool MainFrameExists();

}  // namespace plat

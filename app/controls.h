// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's controls.
#pragma once

#include "platform/os.h"

// Places and shows the frame window and creates its 39 controls, the
// slider last; keeps the handles and the control data in appstate.
void CreateControls(HWND hwndFrame);

// SPDX-License-Identifier: GPL-3.0-or-later
// Capture asks the display layer, listed after it, what to show.
#include "display/display.h"
#include "platform/os.h"

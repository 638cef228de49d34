// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gpi/fill.h"

#include "platform/pm/window.h"

// Paints nothing itself: both calls end in WndTouch through GpiFill.
void GpiFill() { WndTouch(); }

void PaintDesktop() { GpiFill(); }

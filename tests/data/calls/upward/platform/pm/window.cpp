// SPDX-License-Identifier: GPL-3.0-or-later
// The window core calls the drawing calls: once through the seam it declares,
// once straight into them.
#include "platform/pm/window.h"

#include "platform/gpi/fill.h"

void WndTouch() {}

void WndPaint()
{
    PaintDesktop();
    GpiFill();
}

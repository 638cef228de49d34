// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

void WndTouch();
// Defined above the window core: the seam through which it paints the desktop.
void PaintDesktop();

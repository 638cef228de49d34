// SPDX-License-Identifier: GPL-3.0-or-later
// The zoom's two units, integer divisions worked out at every use: lLine,
// the samples of one scroll unit (half a screen), and lPage, the samples of
// one screen.
#pragma once

#include "platform/os.h"

inline LONG ZoomLine(LONG lZoom) { return 240 / lZoom; }
inline LONG ZoomPage(LONG lZoom) { return 480 / lZoom; }

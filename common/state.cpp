// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/state.h"

// Port 0, grid 10 and 10, zoom 1, no buffer; everything else zero.
APPSTATE appstate = {
    0,     // usIoPort
    10,    // lGridDx
    10,    // lGridDy
    0,     // cbBuffer
    NULL,  // pbBuffer
    1,     // lZoom
    0,     // lViewStart
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0},
};

// The order is xLeft, yBottom, xRight, yTop, with y growing upwards. ClearPane takes off 140 and
// 20, which gives 3, 3, 484, 134 inside the group box; the height, 131, becomes the cursor bar's
// top.
const RECTL rclAnalogPane = {143, 23, 624, 154};
const RECTL rclDigitalPane = {143, 207, 624, 366};

// Handles are zeroed and pbBuffer is dropped without closing or freeing anything, so that has to
// happen beforehand, with no painter running. The cursor bar's lBarShown in display/panes.cpp lies
// outside this record and keeps its value.
void ResetAppState(void)
{
    appstate.usIoPort = 0;
    appstate.lGridDx = 10;
    appstate.lGridDy = 10;
    appstate.cbBuffer = 0;
    appstate.pbBuffer = NULL;
    // Must not be 0, because ZoomLine and ZoomPage divide by it; 1 gives 480 samples a screen.
    appstate.lZoom = 1;
    appstate.lViewStart = 0;
    appstate.lCursor = 0;
    appstate.fCursorShown = 0;
    appstate.sScrollPos = 0;
    appstate.sLastThumb = 0;
    appstate.bSearchMode = 0;
    appstate.bSearchA = 0;
    appstate.bSearchB = 0;
    appstate.flPattern = 0;
    appstate.flCare = 0;
    appstate.lFound = 0;
    appstate.selData = 0;
    appstate.hab = 0;
    appstate.hwndFrame = 0;
    appstate.hwndAnalog = 0;
    appstate.hwndDigital = 0;
    appstate.hwndScroll = 0;
    appstate.hwndSlider = 0;
    appstate.hwndEntryA = 0;
    appstate.hwndEntryB = 0;
    appstate.hevAnalog = 0;
    appstate.hevDigital = 0;
    appstate.hmtxBuffer = 0;
    appstate.tidAnalog = 0;
    appstate.tidDigital = 0;
    appstate.rclAnalog = RECTL{0, 0, 0, 0};
    appstate.rclDigital = RECTL{0, 0, 0, 0};
    appstate.sldcSlider = SLDCDATA{0, 0, 0, 0, 0};
    appstate.sbcScroll = SBCDATA{0, 0, 0, 0, 0, 0, 0};
}

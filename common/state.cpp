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
    0, 0, 0, 0,
    0, 0, 0, 0, 0, 0,
    0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0,
    {0, 0, 0, 0}, {0, 0, 0, 0},
    {0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0},
};

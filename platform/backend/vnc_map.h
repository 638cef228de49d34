// SPDX-License-Identifier: GPL-3.0-or-later
// How the VNC display turns a viewer's RFB pointer and key events into the
// window system's raw input. Free of server state, so it is tested alone.
#pragma once

#include <stdint.h>

#include "platform/pm/backend.h"

namespace plat {

// The most raw events one RFB event becomes.
constexpr int VNC_MAX_RAW = 2;

// What the display remembers of one viewer between its events.
struct VNCVIEWER {
    bool fShiftL, fShiftR, fCtrlL, fCtrlR;
    bool fAlt;       // the left Alt key
    bool fAltGr;     // the right Alt key, AltGr or Mode_switch: chooses characters, is no Alt
    bool fAltAlone;  // left Alt is down and nothing else has come since
    bool fPointer;   // a pointer event has come: xLast, yLast hold
    bool fLeftDown;
    LONG xLast, yLast;  // desktop pixels, origin lower-left
};

// A key event (an X keysym, pressed or released) as raw input, into ari
// (at least VNC_MAX_RAW entries). Returns how many.
int VncMapKey(VNCVIEWER *pv, bool fDown, uint32_t ulKeysym, RAWINPUT *ari);

// A pointer event (RFB button mask, framebuffer pixels from the top left),
// as raw input. Only the left button counts, as on the host display.
int VncMapPointer(VNCVIEWER *pv, int fsButtons, int x, int y, RAWINPUT *ari);

// What the window system must hear when the viewer goes away: the left
// button let go, if it held it.
int VncMapGone(VNCVIEWER *pv, RAWINPUT *ari);

}  // namespace plat

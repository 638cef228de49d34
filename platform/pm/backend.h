// SPDX-License-Identifier: GPL-3.0-or-later
// What a display backend implements and the input it posts, owned by the
// window core: a backend opens the host display, shows changed pixels,
// delivers input and closes. Backends include this; the core includes no
// backend.
#pragma once

#include "platform/win.h"

namespace plat {

// RAW_CLOSE asks the active frame window to close, as a window manager's
// close button does; RAW_CLOSEMAIN asks the program's main (oldest) frame.
enum RAWKIND { RAW_MOUSEMOVE, RAW_BUTTONDOWN, RAW_BUTTONUP, RAW_KEY, RAW_CHAR, RAW_CLOSE, RAW_MINIMIZE, RAW_CLOSEMAIN };

// One input event from the host, in desktop pixels (origin lower-left).
struct RAWINPUT {
    RAWKIND kind;
    LONG x, y;       // the pointer, for mouse events
    USHORT vk;       // VK_ code for RAW_KEY, 0 for a plain character key
    USHORT ch;       // code page 865 character for RAW_CHAR and for RAW_KEY of a letter (Alt/Ctrl)
    USHORT fsShift;  // KC_SHIFT, KC_CTRL, KC_ALT
};

// Hands one event to the window system, from any thread; wakes the input thread.
void InputPost(const RAWINPUT &ri);
// A mouse event at a desktop point.
void InputPostMouse(RAWKIND kind, LONG x, LONG y);

struct BACKEND {
    const char *pszName;
    bool (*pfnOpen)();  // false: the display cannot be opened (the backend says why on stderr)
    void (*pfnClose)();
    void (*pfnChanged)();             // pixels changed: the framebuffer's dirty rectangle grew
    void (*pfnTitle)(PCSZ pszTitle);  // the main frame's title, code page 865
    void (*pfnIcon)(const ICONTEMPLATE *pIcon);
    void (*pfnMinimize)();  // the main frame's minimize or hide button
    void (*pfnAlarm)();     // WinAlarm: tells the user, by sound or sight, that something was refused
};

// Tells the open backend that the framebuffer's dirty rectangle grew.
void DisplayChanged();

// The backends there are; PM_DISPLAY chooses one.
extern const BACKEND g_backendHeadless;
extern const BACKEND g_backendSdl;
extern const BACKEND g_backendVnc;

}  // namespace plat

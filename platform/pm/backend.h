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
// Ahead of every event queued: a close the program must act on whatever
// input waits (SIGTERM, SIGINT).
void InputPostFirst(const RAWINPUT &ri);

// Input from one of several remote users (a VNC viewer), each with a number
// of its own from InputNewSource, so that none can flood the queue: a
// pointer move just after that source's last queued move takes its place
// (as window systems coalesce motion), and beyond INPUT_QUEUED_MAX events
// queued from it the event is dropped (false): a press, with the release
// that goes with it. The release of a press taken is always taken.
constexpr size_t INPUT_QUEUED_MAX = 64;
ULONG InputNewSource();
bool InputPostFrom(const RAWINPUT &ri, ULONG idSource);
// The source has gone: what it queued is still delivered.
void InputEndSource(ULONG idSource);

// A display: what the window core asks of it. A backend fills only the
// members it has (designated initialisers); the others do nothing.
//
// pfnOpen runs once, on the thread that connects first (WinInitialize),
// before any other member; pfnClose when that thread disconnects. Every other
// member may be called from any thread, at any time after pfnOpen returned
// true, even while or after pfnClose runs (a painter thread may be drawing as
// the program ends): then it must do nothing harmful. None of them may block
// or wait for another thread that might hold DesktopMutex.
struct BACKEND {
    // Opens the host display and starts what the backend runs on; false: it
    // cannot be opened (the backend says why on stderr).
    bool (*pfnOpen)() = [] { return true; };
    // Stops what pfnOpen started and releases the host display.
    void (*pfnClose)() = [] {};
    // The framebuffer's dirty rectangle grew. Called after every primitive
    // that drew, by whichever thread drew, sometimes with DesktopMutex held, so
    // thousands of times a frame: a backend that shows the pixels only notes
    // the change and wakes a thread of its own, which takes the changed
    // rectangles with FbTakeDirty under DesktopMutex and shows them at a pace
    // of its own (at most once a frame). The first call after a FbTakeDirty
    // must wake that thread.
    void (*pfnChanged)() = [] {};
    // The main frame's title in code page 865, valid during the call only.
    void (*pfnTitle)(PCSZ pszTitle) = [](PCSZ) {};
    // The main frame's icon, valid during the call only.
    void (*pfnIcon)(const ICONTEMPLATE *pIcon) = [](const ICONTEMPLATE *) {};
    // The main frame's minimize or hide button was pressed.
    void (*pfnMinimize)() = [] {};
    // WinAlarm: tells the user, by sound or sight, that something was refused.
    void (*pfnAlarm)() = [] {};
    // The program has not come back for its input for a while (fBusy), or
    // is back: the display shows that it is busy (the wait pointer) until
    // told otherwise. Called by the window core's own thread, in order.
    void (*pfnBusy)(bool fBusy) = [](bool) {};
};

// Tells the open backend that the framebuffer's dirty rectangle grew.
void DisplayChanged();

// The backends there are; PM_DISPLAY chooses one by the name the window
// core's table gives it.
extern const BACKEND g_backendHeadless;
extern const BACKEND g_backendSdl;
extern const BACKEND g_backendVnc;

}  // namespace plat

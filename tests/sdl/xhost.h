// SPDX-License-Identifier: GPL-3.0-or-later
// A private X server for the SDL backend's tests, and a second X client that
// looks at the backend's host window and plays the user (XTEST) and the
// window manager. Xlib is loaded at run time so the tests need no link flags.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace xhost {

// Starts Xvfb with one screen of cx x cy pixels and points DISPLAY at it;
// false when there is no Xvfb (or it does not start).
bool ServerStart(int cx, int cy);
void ServerStop();

// Connects to DISPLAY; false without Xlib or XTEST.
bool ClientOpen();
void ClientClose();

struct HOSTWIN {
    unsigned long id;
    int x, y;  // on the screen
    int cx, cy;
};

// The mapped top-level window of this process, waiting for it up to msTimeout.
bool FindWindow(HOSTWIN *pWin, int msTimeout);
// Whether this process still has a top-level window.
bool HasWindow();

// The window's pixels on the screen as 0x00RRGGBB, top row first.
std::vector<uint32_t> ReadPixels(const HOSTWIN &win);

std::string Utf8Property(const HOSTWIN &win, const char *pszName);
std::vector<unsigned long> CardinalProperty(const HOSTWIN &win, const char *pszName);

// The user, through XTEST: pointer in window pixels, the left button, keys by keysym
// name ("Return", "Alt_L", "oslash"...). A keysym that the keyboard lacks is
// put on a spare key code first.
void MovePointer(const HOSTWIN &win, int x, int y);
void LeftButton(bool fDown);
// The shape the pointer shows where it is now (XFixes): its width, height
// and hot spot, then its ARGB pixels; empty without XFixes.
std::vector<unsigned long> PointerShape();
void Key(const char *pszKeysym, bool fDown);
void Tap(const char *pszKeysym);
void Focus(const HOSTWIN &win);

// Another client's window over part of the host window, shown and taken
// away again, so that the host window must redraw what it covered; false if
// the cover never showed.
bool Cover(const HOSTWIN &win, int x, int y, int cx, int cy, uint32_t ulRgb);

// The window manager: asks the window to close (WM_DELETE_WINDOW), and
// watches for the request to iconify a window (WM_CHANGE_STATE).
void SendDelete(const HOSTWIN &win);
void WatchRoot();
bool WaitIconifyRequest(const HOSTWIN &win, int msTimeout);

// The server's bell, through XKB: WatchBell starts counting (false without
// XKB); CountBells gives the bells rung since, waiting up to msWait for one.
bool WatchBell();
int CountBells(int msWait);

}  // namespace xhost

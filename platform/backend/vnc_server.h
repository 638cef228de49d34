// SPDX-License-Identifier: GPL-3.0-or-later
// What the VNC display's pieces share: the server's settings and state, and
// the record of one connection. The gate (vnc.cpp) listens, accepts and
// watches the connections; each connection is served on a thread of its own
// (vnc_viewer.cpp) with a libvncserver screen of its own, so that a viewer
// that does not read holds up no other.
#pragma once

#include <stdint.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/vnc_map.h"
#include "platform/backend/vnc_penalty.h"
#include "platform/fb/framebuffer.h"

struct rfbCursor;
struct _rfbScreenInfo;

namespace plat {

// Viewers that have finished their handshake; the server's select() cannot
// take many more.
constexpr int MAX_VIEWERS = 16;
// Connections still in their handshake (password waits included): they
// have places of their own and cannot take a viewer's.
constexpr int MAX_HANDSHAKES = 8;
// How long a connection may take from its first byte to the end of its
// handshake (a password typed included) before it is dropped.
constexpr int64_t HANDSHAKE_MS = 10000;
// How long a viewer may leave what it was sent untaken before it is dropped.
constexpr int64_t VIEWER_BEHIND_MS = 5000;
// What a libvncserver screen says first, RFB 3.8: the gate says it as it
// accepts a viewer.
constexpr char VNC_GREETING[] = "RFB 003.008\n";

// One connection, from accept until its thread has ended. The gate owns the
// record and the socket (fd); the connection's thread owns its screen.
struct VNCCONN {
    int fd = -1;
    std::string strHost;  // the address it came from
    bool fWebSocket = false;
    int64_t msAccepted = 0;
    int fdWake = -1;  // an eventfd that wakes its thread
    std::thread thread;
    std::atomic<bool> fStop{false};      // the gate asks the thread to end
    std::atomic<bool> fDone{false};      // the thread has ended
    std::atomic<bool> fAdmitted{false};  // it gave the password and has a viewer's place
    std::atomic<bool> fNormal{false};    // past its handshake: a viewer
    std::atomic<bool> fHeld{false};      // its wrong password's answer waits
    std::atomic<bool> fChange{false};    // the desktop changed since it last looked
    std::atomic<bool> fDropped{false};   // the gate has dropped it and said why
    int64_t msBehindSince = 0;           // the gate's: since when its sent bytes wait untaken
    // Guarded by DesktopMutex: changed rectangles not yet copied into its frame.
    std::vector<RECTL> arclPending;
    // The thread's own: a screen from the pool, and its cursor.
    _rfbScreenInfo *pScreen = nullptr;
    rfbCursor *pArrow = nullptr;
    rfbCursor *pWait = nullptr;  // the pointer while the program is busy
    bool fBusy = false;          // which of the two its viewer was last given
    bool fGone = false;          // libvncserver has let its client go
    VNCVIEWER map{};
    ULONG idInput = 0;
    long cInputDropped = 0;
};

// The server: set once when the display opens, then shared.
struct VNCSERVER {
    std::string strPassword;  // "" serves without one
    std::vector<std::string> astrOrigins;
    std::atomic<bool> fQuit{false};
    int fdWake = -1;  // wakes the gate
    // Guards what follows.
    std::mutex mtx;
    std::vector<VNCCONN *> apconn;  // every connection with a thread
    std::string strTitle = "sample";
    ULONG ulTitle = 0;   // counts title changes
    ULONG ulBell = 0;    // counts bells
    bool fBusy = false;  // the program is busy: the pointer is a clock
    ULONG ulBusy = 0;    // counts changes of fBusy
    PENALTIES penalties;
    // The desktop changed and no connection has taken the change yet.
    std::atomic<bool> fChangePending{false};
};

extern VNCSERVER &g_vnc;

int64_t VncNowMs();

// The libvncserver screens, one for each place, made before any connection
// has a thread: making one resets the library's own locks, which must never
// happen while other threads use them. False if they cannot be made.
bool VncMakeScreens();
void VncFreeScreens();
// With g_vnc.mtx held: a screen for a new connection, or null if none is free;
// and one given back once the connection's thread has ended.
_rfbScreenInfo *VncTakeScreenLocked();
void VncGiveBackScreenLocked(_rfbScreenInfo *ps);

// Starts serving an accepted connection, which has a screen, on a thread of
// its own (its record is in g_vnc.apconn); false if no thread could be made.
bool VncStartConnection(VNCCONN *pc);

// libvncserver's own messages are for its developers: off.
void VncQuietLibrary();

// Wakes a connection's thread, or the gate.
void VncWake(int fdWake);

}  // namespace plat

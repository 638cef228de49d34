// SPDX-License-Identifier: GPL-3.0-or-later
// The sign that the program is busy. Window systems show the wait pointer
// over an application that has not come back for its input for a while; so
// does this one, once the thread of the input queue has been away from its
// message loop for BUSY_AFTER_MS (a long capture, a long paint), and takes it
// away as soon as that thread is back.
#pragma once

#include "platform/types.h"

namespace plat {

constexpr ULONG BUSY_AFTER_MS = 500;

// With SyncMutex held, by the input queue's own thread: it has come back for
// its next message, or has one and goes away to handle it.
void BusyNoteBackLocked();
void BusyNoteAwayLocked();

// Whether the display has been told to show the sign (and not told since to
// take it away).
bool BusyShown();

}  // namespace plat

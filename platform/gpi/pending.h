// SPDX-License-Identifier: GPL-3.0-or-later
// Primitives that a thread queues without taking the desktop lock, landed in
// order under it before anyone reads pixels, changes the window tree, frees
// a presentation space or draws with the lock: nobody can tell them from
// primitives drawn at once, and a pass of thousands of lines and pels costs a
// few locks instead of one each.
#pragma once

#include "platform/types.h"

namespace plat {

enum GPIOP : BYTE { GPIOP_LINE, GPIOP_FILLBOX, GPIOP_OUTLINEBOX, GPIOP_PEL };

// One primitive with the presentation-space state it was called with.
struct GPICMD {
    HPS hps;
    GPIOP op;
    LONG lMix;
    uint32_t rgb;
    POINTL ptlFrom, ptlTo;  // a line's ends, a box's corners, a pel
};

// Queues a primitive of the calling thread. False when it may not be queued
// now: the thread has no queue yet, its queue is full, or another thread has
// primitives waiting that may have to land first. The caller then draws it
// under the lock. Its fields are written one by one into the queue: a
// record built on the stack with narrow stores and then copied wide would
// wait each time for those stores to reach the cache.
bool GpiQueue(HPS hps, GPIOP op, LONG lMix, uint32_t rgb, POINTL ptlFrom, POINTL ptlTo);

// Lands every thread's queued primitives. With DesktopMutex held.
void GpiLandPending();

// Gives the calling thread a queue if it has none. With DesktopMutex held.
void GpiMakeQueue();

// Draws primitives in order; defined with the primitives. With DesktopMutex held.
void GpiLand(const GPICMD *acmd, ULONG ccmd);

}  // namespace plat

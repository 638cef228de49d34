// SPDX-License-Identifier: GPL-3.0-or-later
// Primitives that a thread queues without taking the desktop lock, landed in
// order under it before anyone reads pixels, changes the window tree, frees
// a presentation space or draws with the lock: nobody can tell them from
// primitives drawn at once, and a pass of thousands of lines and pels costs a
// few locks instead of one each.
#pragma once

#include <atomic>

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

// One thread's queue. Only its thread writes uTail and the slots at and past
// it; the head moves under the desktop lock.
constexpr uint32_t GPI_RING_SIZE = 1024;
struct GPIRING {
    std::atomic<uint32_t> uHead{0}, uTail{0};
    bool fOwned = false;  // under the desktop lock
    GPICMD a[GPI_RING_SIZE];
};

// The calling thread's queue, or null.
extern constinit thread_local GPIRING *t_pGpiRing;
// The one queue that may take primitives now: only its thread makes it so,
// and gives it up under the lock with nothing of its own left queued.
extern std::atomic<GPIRING *> g_pGpiOwner;

// Queues a primitive of the calling thread. False when it may not be queued
// now: the thread has no queue yet, its queue is full, or another thread
// holds the right to queue (whose primitives may have to land first; one
// thread at a time holds it, from its first queued primitive until it frees
// a presentation space, so that no queue needs to look at the others). The
// caller then draws it under the lock. Its fields are written one by one
// into the queue: a record built on the stack with narrow stores and then
// copied wide would wait each time for those stores to reach the cache.
// *pfFirst: everything queued before it had landed, so that the display is
// to be told (a landing just then may leave it to be told when the PS is
// freed).
inline bool GpiQueue(HPS hps, GPIOP op, LONG lMix, uint32_t rgb, POINTL ptlFrom, POINTL ptlTo, bool *pfFirst)
{
    GPIRING *r = t_pGpiRing;
    if (!r) return false;
    uint32_t uTail = r->uTail.load(std::memory_order_relaxed);
    uint32_t uHead = r->uHead.load(std::memory_order_acquire);
    if (uTail - uHead == GPI_RING_SIZE) return false;
    if (g_pGpiOwner.load(std::memory_order_relaxed) != r) {
        GPIRING *pNone = nullptr;
        if (!g_pGpiOwner.compare_exchange_strong(pNone, r, std::memory_order_acq_rel)) return false;
    }
    GPICMD &cmd = r->a[uTail % GPI_RING_SIZE];
    cmd.hps = hps;
    cmd.op = op;
    cmd.lMix = lMix;
    cmd.rgb = rgb;
    cmd.ptlFrom = ptlFrom;
    cmd.ptlTo = ptlTo;
    r->uTail.store(uTail + 1, std::memory_order_release);
    *pfFirst = uHead == uTail;
    return true;
}

// Lands every thread's queued primitives; true if there were any. With
// DesktopMutex held.
bool GpiLandPending();

// Lands what is queued and gives up the calling thread's right to queue.
// With DesktopMutex held. True if anything landed.
bool GpiLandOwn();

// Gives the calling thread a queue if it has none. With DesktopMutex held.
void GpiMakeQueue();

// Draws primitives in order; defined with the primitives. With DesktopMutex held.
void GpiLand(const GPICMD *acmd, ULONG ccmd);

}  // namespace plat

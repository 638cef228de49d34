// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gpi/pending.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/fb/framebuffer.h"

namespace plat {

namespace {

constexpr uint32_t RING_SIZE = 1024;
constexpr ULONG MAX_RINGS = 64;

// One thread's queue. Only its thread writes uTail and the slots at and past
// it; the head moves under the desktop lock.
struct RING {
    std::atomic<uint32_t> uHead{0}, uTail{0};
    bool fOwned = false;  // under the desktop lock
    GPICMD a[RING_SIZE];
};

// Never destroyed, and a queue is never freed: another thread may be looking
// at it without the lock. A thread that ends leaves its queue to the next.
struct REGISTRY {
    std::atomic<RING *> apRing[MAX_RINGS] = {};
    std::atomic<ULONG> cRings{0};
};

REGISTRY &Registry()
{
    static REGISTRY *pr = new REGISTRY();
    return *pr;
}

bool IsEmpty(const RING *r)
{
    return r->uTail.load(std::memory_order_acquire) == r->uHead.load(std::memory_order_acquire);
}

// The calling thread's queue, for the calls: a plain pointer, which they reach
// without the check that t_owner, having a destructor, costs.
thread_local RING *t_pRing = nullptr;

// The calling thread's queue, given back when the thread ends.
struct OWNER {
    RING *pRing = nullptr;
    ~OWNER()
    {
        if (!pRing) return;
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        GpiLandPending();
        pRing->fOwned = false;
        pRing = nullptr;
        t_pRing = nullptr;
    }
};

thread_local OWNER t_owner;

void Land(RING *r)
{
    uint32_t uHead = r->uHead.load(std::memory_order_relaxed);
    uint32_t uTail = r->uTail.load(std::memory_order_acquire);
    // At most two runs: up to the end of the slots, then from their start.
    while (uHead != uTail) {
        uint32_t i = uHead % RING_SIZE, c = std::min(uTail - uHead, RING_SIZE - i);
        GpiLand(&r->a[i], c);
        uHead += c;
    }
    r->uHead.store(uTail, std::memory_order_release);
}

void TakeRing()
{
    REGISTRY &g = Registry();
    ULONG c = g.cRings.load(std::memory_order_relaxed);
    for (ULONG i = 0; i < c; i++) {
        RING *r = g.apRing[i].load(std::memory_order_relaxed);
        if (!r->fOwned) {
            r->fOwned = true;
            t_owner.pRing = t_pRing = r;
            return;
        }
    }
    if (c == MAX_RINGS) return;  // this thread draws under the lock
    RING *r = new RING();
    r->fOwned = true;
    g.apRing[c].store(r, std::memory_order_release);
    g.cRings.store(c + 1, std::memory_order_release);
    t_owner.pRing = t_pRing = r;
}

}  // namespace

bool GpiQueue(HPS hps, GPIOP op, LONG lMix, uint32_t rgb, POINTL ptlFrom, POINTL ptlTo)
{
    RING *r = t_pRing;
    if (!r) return false;
    uint32_t uTail = r->uTail.load(std::memory_order_relaxed);
    if (uTail - r->uHead.load(std::memory_order_acquire) == RING_SIZE) return false;
    // What another thread queued before this call may have happened before
    // it, and so must land first.
    REGISTRY &g = Registry();
    ULONG c = g.cRings.load(std::memory_order_acquire);
    for (ULONG i = 0; i < c; i++) {
        RING *o = g.apRing[i].load(std::memory_order_acquire);
        if (o != r && !IsEmpty(o)) return false;
    }
    GPICMD &cmd = r->a[uTail % RING_SIZE];
    cmd.hps = hps;
    cmd.op = op;
    cmd.lMix = lMix;
    cmd.rgb = rgb;
    cmd.ptlFrom = ptlFrom;
    cmd.ptlTo = ptlTo;
    r->uTail.store(uTail + 1, std::memory_order_release);
    return true;
}

void GpiLandPending()
{
    REGISTRY &g = Registry();
    ULONG c = g.cRings.load(std::memory_order_relaxed);
    for (ULONG i = 0; i < c; i++)
        Land(g.apRing[i].load(std::memory_order_relaxed));
}

void GpiMakeQueue()
{
    if (t_pRing) return;
    FbSetLander(GpiLandPending);
    TakeRing();
}

}  // namespace plat

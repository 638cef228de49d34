// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gpi/pending.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/fb/framebuffer.h"

namespace plat {

// The calling thread's queue, for the calls: a plain pointer, which they reach
// without the check that t_owner, having a destructor, costs.
constinit thread_local GPIRING *t_pGpiRing = nullptr;
std::atomic<GPIRING *> g_pGpiOwner{nullptr};

namespace {

constexpr ULONG MAX_RINGS = 64;

// Never destroyed (plain static storage, constant-initialised), and a queue
// is never freed: another thread may be looking at it without the lock. A
// thread that ends leaves its queue to the next.
struct REGISTRY {
    std::atomic<GPIRING *> apRing[MAX_RINGS] = {};
    std::atomic<ULONG> cRings{0};
};

constinit REGISTRY g_registry;

REGISTRY &Registry() { return g_registry; }

// The calling thread's queue, given back when the thread ends.
struct OWNER {
    GPIRING *pRing = nullptr;
    ~OWNER()
    {
        if (!pRing) return;
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        GpiLandOwn();
        pRing->fOwned = false;
        pRing = nullptr;
        t_pGpiRing = nullptr;
    }
};

thread_local OWNER t_owner;

bool Land(GPIRING *r)
{
    uint32_t uHead = r->uHead.load(std::memory_order_relaxed);
    uint32_t uTail = r->uTail.load(std::memory_order_acquire);
    if (uHead == uTail) return false;
    // At most two runs: up to the end of the slots, then from their start.
    while (uHead != uTail) {
        uint32_t i = uHead % GPI_RING_SIZE, c = std::min(uTail - uHead, GPI_RING_SIZE - i);
        GpiLand(&r->a[i], c);
        uHead += c;
    }
    r->uHead.store(uTail, std::memory_order_release);
    return true;
}

void TakeRing()
{
    REGISTRY &g = Registry();
    ULONG c = g.cRings.load(std::memory_order_relaxed);
    for (ULONG i = 0; i < c; i++) {
        GPIRING *r = g.apRing[i].load(std::memory_order_relaxed);
        if (!r->fOwned) {
            r->fOwned = true;
            t_owner.pRing = t_pGpiRing = r;
            return;
        }
    }
    if (c == MAX_RINGS) return;  // this thread draws under the lock
    GPIRING *r = new GPIRING();
    r->fOwned = true;
    g.apRing[c].store(r, std::memory_order_release);
    g.cRings.store(c + 1, std::memory_order_release);
    t_owner.pRing = t_pGpiRing = r;
}

}  // namespace

bool GpiLandPending()
{
    REGISTRY &g = Registry();
    ULONG c = g.cRings.load(std::memory_order_relaxed);
    bool fLanded = false;
    for (ULONG i = 0; i < c; i++)
        fLanded |= Land(g.apRing[i].load(std::memory_order_relaxed));
    return fLanded;
}

bool GpiLandOwn()
{
    bool fLanded = GpiLandPending();
    if (t_pGpiRing && g_pGpiOwner.load(std::memory_order_relaxed) == t_pGpiRing)
        g_pGpiOwner.store(nullptr, std::memory_order_release);
    return fLanded;
}

void GpiMakeQueue()
{
    if (t_pGpiRing) return;
    FbSetLander([] { GpiLandPending(); });
    TakeRing();
}

}  // namespace plat

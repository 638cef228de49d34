// SPDX-License-Identifier: GPL-3.0-or-later
// Presentation spaces: a window to draw into, the colour, the mix, the
// current position, and the clipping worked out from the window tree.
// Guarded by DesktopMutex().
#pragma once

#include <atomic>
#include <vector>

#include "platform/types.h"

namespace plat {

struct PS {
    HPS hps = 0;  // 0: the slot is free
    HWND hwnd = 0;
    LONG lColor = -3;  // CLR_DEFAULT
    uint32_t rgb = 0;  // of lColor
    LONG lMix = 2;     // FM_OVERPAINT
    POINTL ptlPos = {0, 0};
    bool fPaint = false;
    RECTL rclPaint = {0, 0, 0, 0};      // window coordinates, for a paint PS
    ULONG ulGeneration = 0;             // of the tree the clipping was worked out for
    POINTL ptlOrigin = {0, 0};          // the window's origin on the desktop
    std::vector<RECTL> aClip;           // desktop rectangles that may be drawn, none overlapping another
    RECTL rclClipBound = {0, 0, 0, 0};  // around them all
    const void *pvFastOwner = nullptr;  // the thread that may use it without the lock
};

HPS PsAlloc(HWND hwnd, const RECTL *prclPaint);
// Lands what is queued first; true if anything landed, which the display
// is then to be told.
bool PsFree(HPS hps);

// The PS ready to draw with: its window still exists and its clipping is up
// to date. Null for a stale handle or a window that has gone.
PS *PsPrepare(HPS hps);

// Moves on when a PS is freed or another thread takes it up: a thread that
// prepared a PS under the lock may then go on using it without the lock
// only while neither this nor the window tree has changed.
extern std::atomic<ULONG> g_ulPsEpoch;
inline ULONG PsEpoch() { return g_ulPsEpoch.load(std::memory_order_acquire); }
inline void PsNewEpoch() { g_ulPsEpoch.fetch_add(1, std::memory_order_release); }

// The area of a window that it may draw on, in desktop coordinates.
std::vector<RECTL> VisibleRegion(HWND hwnd);

}  // namespace plat

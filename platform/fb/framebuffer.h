// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop framebuffer: 640 x 480 pixels of 0x00RRGGBB, stored top row
// first. The desktop lock guards these pixels and the window tree together.
#pragma once

#include <mutex>

#include "platform/types.h"

namespace plat {

constexpr LONG DESKTOP_CX = 640;
constexpr LONG DESKTOP_CY = 480;

std::recursive_mutex &DesktopMutex();

// Pixel (x, y) in desktop coordinates, y upwards. With DesktopMutex held.
// Plain static storage, so that a row is a sum, not a call, and never
// destroyed: painter threads may still draw while the process exits.
extern uint32_t g_aulFbPixels[DESKTOP_CX * DESKTOP_CY];
inline uint32_t *FbRow(LONG y) { return &g_aulFbPixels[(DESKTOP_CY - 1 - y) * DESKTOP_CX]; }
inline uint32_t &FbPixel(LONG x, LONG y) { return FbRow(y)[x]; }

// The changed area is a few rectangles: one that overlaps or touches another
// is merged with it, and when there would be more than FB_DIRTY_MAX the two
// whose union adds the least area become one. Gives a rectangle around rcl
// that stays inside one changed rectangle until FbTakeDirty, so that marking
// anything inside it meanwhile changes nothing. With DesktopMutex held.
constexpr ULONG FB_DIRTY_MAX = 8;
RECTL FbMarkDirty(const RECTL &rcl);

// Primitives may be queued to be drawn later; the drawing calls give the
// function that draws them. Whoever reads the pixels, writes them other than
// through the drawing calls, or changes what the queued ones were clipped to
// lands them first. With DesktopMutex held.
void FbSetLander(void (*pfnLand)());
void FbLandPending();

// Lands the queued primitives, then moves the rectangles
// changed since the last call into arcl (desktop coordinates, inside the
// desktop, none overlapping another) and clears them; the count, 0 when
// nothing changed. Read the pixels after it, under the same lock. With
// DesktopMutex held.
ULONG FbTakeDirty(RECTL arcl[FB_DIRTY_MAX]);

// 0x00RRGGBB of colour 0..15 of 4-bit images and of the VGA: black, dark
// blue, dark green, dark cyan, dark red, dark magenta, brown, light grey, dark
// grey, blue, green, cyan, red, magenta, yellow, white. Every colour the
// platform draws is one of them.
extern const uint32_t g_aulPalette16[16];

// 0x00RRGGBB of a colour index (CLR_ and SYSCLR_ values).
uint32_t FbColorRgb(LONG lColor);

}  // namespace plat

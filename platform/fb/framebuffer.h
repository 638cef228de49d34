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
uint32_t *FbRow(LONG y);
inline uint32_t &FbPixel(LONG x, LONG y) { return FbRow(y)[x]; }

// The area changed since the backend last took it, in desktop coordinates.
void FbMarkDirty(const RECTL &rcl);
bool FbTakeDirty(RECTL *prcl);

// 0x00RRGGBB of a colour index (CLR_ and SYSCLR_ values).
uint32_t FbColorRgb(LONG lColor);

}  // namespace plat

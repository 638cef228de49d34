// SPDX-License-Identifier: GPL-3.0-or-later
// The standard 16 colours of 4-bit images, and icon images turned into
// ARGB pixels for hosts that show an icon (the SDL window, the installer's PNGs).
#pragma once

#include "platform/win.h"

namespace plat {

// 0x00RRGGBB of colour index 0..15: black, dark blue, dark green, dark cyan,
// dark red, dark magenta, brown, light grey, dark grey, blue, green, cyan,
// red, magenta, yellow, white.
extern const uint32_t g_aulPalette16[16];

// The image with the most pixels, or null for an icon without images.
const ICONIMAGE *IconLargestImage(const ICONTEMPLATE *pIcon);

// Fills cx * cy pixels of 0xAARRGGBB, top row first: opaque palette colours,
// and 0 where the masks make the icon transparent.
void IconImageToArgb(const ICONIMAGE *pImage, uint32_t *pulArgb);

}  // namespace plat

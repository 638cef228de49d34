// SPDX-License-Identifier: GPL-3.0-or-later
// Icon images turned into ARGB pixels for hosts that show an icon (the SDL
// window, the installer's PNGs), in the 16 colours of the framebuffer.
#pragma once

#include "platform/win.h"

namespace plat {

// The image with the most pixels, or null for an icon without images.
const ICONIMAGE *IconLargestImage(const ICONTEMPLATE *pIcon);

// Fills cx * cy pixels of 0xAARRGGBB, top row first: opaque palette colours,
// and 0 where the masks make the icon transparent.
void IconImageToArgb(const ICONIMAGE *pImage, uint32_t *pulArgb);

}  // namespace plat

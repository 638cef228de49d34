// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gpi/helpers.h"

namespace plat {

// Fills boxes and builds one-pixel bevel frames from them; an empty or inverted box draws nothing.
void GpiFillBox(HPS hps, LONG xLeft, LONG yBottom, LONG xRight, LONG yTop, LONG lColor)
{
    if (xLeft < xRight && yBottom < yTop) GpiFillRect(hps, RECTL{xLeft, yBottom, xRight, yTop}, lColor);
}

// Three corners, top left, top right and bottom left, take lTopLeft; only the bottom right takes
// lBottomRight.
void GpiFrameRect(HPS hps, const RECTL &r, LONG lTopLeft, LONG lBottomRight)
{
    GpiFillBox(hps, r.xLeft, r.yTop - 1, r.xRight, r.yTop, lTopLeft);
    GpiFillBox(hps, r.xLeft, r.yBottom, r.xLeft + 1, r.yTop - 1, lTopLeft);
    GpiFillBox(hps, r.xLeft + 1, r.yBottom, r.xRight, r.yBottom + 1, lBottomRight);
    GpiFillBox(hps, r.xRight - 1, r.yBottom + 1, r.xRight, r.yTop - 1, lBottomRight);
}

}  // namespace plat

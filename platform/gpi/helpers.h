// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing helpers for the layer's own window procedures, through a
// presentation space and with its clipping.
#pragma once

#include "platform/types.h"

namespace plat {

// Text in code page 865 with its baseline at (x, yBaseline), in the PS's
// current colour; with fMnemonic "~" marks the underlined mnemonic letter.
void GpiDrawText(HPS hps, LONG x, LONG yBaseline, PCSZ pch, LONG cch, bool fMnemonic);

// A filled rectangle (right and top excluded) in a colour, overpainted.
void GpiFillRect(HPS hps, const RECTL &rcl, LONG lColor);
void GpiFillBox(HPS hps, LONG xLeft, LONG yBottom, LONG xRight, LONG yTop, LONG lColor);

// The pixels of crcl rectangles (right and top excluded) whose x + y has
// the parity of lParity, in the PS's colour and mix: a fine checker, or
// dots along a one-pixel edge. One call for the lot.
void GpiFillChecker(HPS hps, const RECTL *arcl, ULONG crcl, LONG lParity);

// A one-pixel frame just inside rcl: lTopLeft on the top and left edges,
// lBottomRight on the bottom and right ones; the bevel of the period look.
void GpiFrameRect(HPS hps, const RECTL &rcl, LONG lTopLeft, LONG lBottomRight);

}  // namespace plat

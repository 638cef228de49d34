// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing shared by the frame controls and the menus: filled rectangles,
// bevels and etched lines in the light grey period look, text, and icons.
#pragma once

#include <string>

#include "platform/gpi.h"
#include "platform/gpi/helpers.h"
#include "platform/look/look.h"
#include "platform/win.h"

namespace plat {

// A raised (or, pressed, sunken) button face filling rcl.
void PaintButtonFace(HPS hps, const RECTL &rcl, bool fPressed);

// Etched lines: a dark line with a light one below (or to its right).
void PaintEtchedHorz(HPS hps, LONG xLeft, LONG xRight, LONG y);
void PaintEtchedVert(HPS hps, LONG x, LONG yBottom, LONG yTop);

// A disabled text is embossed: white, and grey over it one pixel up-left.
void PaintEmbossedText(HPS hps, LONG x, LONG yBaseline, const std::string &str, bool fMnemonic);
LONG PaintTextWidth(const std::string &str, bool fMnemonic);

// The icon image that fits best in cx x cy (the largest that fits, else the
// smallest), drawn with the pixels it draws centred in rcl; null when the
// icon has no image.
const ICONIMAGE *PaintPickImage(const ICONTEMPLATE *pIcon, LONG cx, LONG cy);
void PaintIcon(HPS hps, const ICONTEMPLATE *pIcon, const RECTL &rcl);

}  // namespace plat

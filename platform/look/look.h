// SPDX-License-Identifier: GPL-3.0-or-later
// What the frame, the menus and the controls share to draw the period look
// and to ask about the window they draw: text in a colour on a baseline, the
// baseline that centres a line, and the window's rectangle and text.
#pragma once

#include <string>

#include "platform/types.h"

namespace plat {

// Text with its baseline at yBaseline; with fMnemonic "~" underlines.
void LookText(HPS hps, LONG x, LONG yBaseline, const std::string &str, bool fMnemonic, LONG lColor);
// The baseline that centres a line of text between two rows.
LONG LookCentredBaseline(LONG yBottom, LONG yTop);

// The window's rectangle, in its own coordinates, and its text.
RECTL LookWindowRect(HWND hwnd);
std::string LookWindowText(HWND hwnd);

}  // namespace plat

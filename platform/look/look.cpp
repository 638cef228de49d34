// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/look/look.h"

#include "platform/gpi.h"
#include "platform/gpi/helpers.h"
#include "platform/text/font.h"
#include "platform/win.h"

namespace plat {

// Draws text and answers small questions about a window for drawing code, keeping no state; each
// call passes straight to the Gpi, font or Win functions.
void LookText(HPS hps, LONG x, LONG yBaseline, const std::string &str, bool fMnemonic, LONG lColor)
{
    GpiSetColor(hps, lColor);
    GpiDrawText(hps, x, yBaseline, str.data(), (LONG)str.size(), fMnemonic);
}

LONG LookCentredBaseline(LONG yBottom, LONG yTop)
{
    // Adding 1 before halving gives an odd spare row to the bottom: rows 0 to 21, height 16 and
    // descent 4 give 3 + 4 = 7.
    return yBottom + (yTop - yBottom - FontHeight() + 1) / 2 + FontDescent();
}

RECTL LookWindowRect(HWND hwnd)
{
    RECTL rcl = {0, 0, 0, 0};
    WinQueryWindowRect(hwnd, &rcl);
    return rcl;
}

std::string LookWindowText(HWND hwnd)
{
    LONG cch = WinQueryWindowTextLength(hwnd);
    // The extra byte is room for the terminating zero; the resize then cuts the string to the
    // count actually copied.
    std::string str((size_t)cch + 1, '\0');
    str.resize((size_t)WinQueryWindowText(hwnd, cch + 1, str.data()));
    return str;
}

}  // namespace plat

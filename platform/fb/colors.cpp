// SPDX-License-Identifier: GPL-3.0-or-later
// The 16 colours, and the colour indexes that drawing calls take.
#include "platform/fb/framebuffer.h"
#include "platform/gpi.h"

namespace plat {

// Turns the colour indexes of drawing calls into pixel values by way of one 16-entry table.
// FbColorRgb maps an index to a P_ position and returns that entry, so it yields no colour outside
// the table. The table itself is shared through framebuffer.h, whose extern declaration must be
// seen here, because a const array would otherwise be local to this file.
const uint32_t g_aulPalette16[16] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

namespace {

// The entries of g_aulPalette16.
enum {
    // The names are bare positions, so their order must follow the table's. Apart from the two
    // greys at 7 and 8, bit 0 adds blue, bit 1 green, bit 2 red, and bit 3 selects full strength:
    // P_DARKPINK is 1 + 4 = 5, 0x800080, and P_PINK is 5 + 8 = 13, 0xFF00FF.
    P_BLACK,
    P_DARKBLUE,
    P_DARKGREEN,
    P_DARKCYAN,
    P_DARKRED,
    P_DARKPINK,
    P_BROWN,
    P_PALEGRAY,
    P_DARKGRAY,
    P_BLUE,
    P_GREEN,
    P_CYAN,
    P_RED,
    P_PINK,
    P_YELLOW,
    P_WHITE,
};

}  // namespace

uint32_t FbColorRgb(LONG lColor)
{
    switch (lColor) {
        case CLR_DEFAULT:
        case CLR_BLACK:
            return g_aulPalette16[P_BLACK];
        case CLR_WHITE:
            return g_aulPalette16[P_WHITE];
        // Not the same as SYSCLR_BACKGROUND below, which is dark cyan.
        case CLR_BACKGROUND:
            return g_aulPalette16[P_WHITE];
        case CLR_BLUE:
            return g_aulPalette16[P_BLUE];
        case CLR_RED:
            return g_aulPalette16[P_RED];
        case CLR_PINK:
            return g_aulPalette16[P_PINK];
        case CLR_GREEN:
            return g_aulPalette16[P_GREEN];
        case CLR_CYAN:
            return g_aulPalette16[P_CYAN];
        case CLR_YELLOW:
            return g_aulPalette16[P_YELLOW];
        case CLR_NEUTRAL:
            return g_aulPalette16[P_BLACK];
        case CLR_DARKGRAY:
            return g_aulPalette16[P_DARKGRAY];
        case CLR_DARKBLUE:
            return g_aulPalette16[P_DARKBLUE];
        case CLR_DARKRED:
            return g_aulPalette16[P_DARKRED];
        case CLR_DARKPINK:
            return g_aulPalette16[P_DARKPINK];
        case CLR_DARKGREEN:
            return g_aulPalette16[P_DARKGREEN];
        case CLR_DARKCYAN:
            return g_aulPalette16[P_DARKCYAN];
        case CLR_BROWN:
            return g_aulPalette16[P_BROWN];
        case CLR_PALEGRAY:
            return g_aulPalette16[P_PALEGRAY];
        // The same grey as SYSCLR_BUTTONMIDDLE, so the white and dark grey of SYSCLR_BUTTONLIGHT
        // and SYSCLR_BUTTONDARK stand out as edges against both.
        case SYSCLR_WINDOW:
            return g_aulPalette16[P_PALEGRAY];
        case SYSCLR_BUTTONLIGHT:
            return g_aulPalette16[P_WHITE];
        case SYSCLR_BUTTONMIDDLE:
            return g_aulPalette16[P_PALEGRAY];
        case SYSCLR_BUTTONDARK:
            return g_aulPalette16[P_DARKGRAY];
        case SYSCLR_WINDOWTEXT:
            return g_aulPalette16[P_BLACK];
        case SYSCLR_DISABLEDTEXT:
            return g_aulPalette16[P_DARKGRAY];
        case SYSCLR_ACTIVETITLE:
            return g_aulPalette16[P_DARKBLUE];
        case SYSCLR_ACTIVETITLETEXT:
            return g_aulPalette16[P_WHITE];
        case SYSCLR_INACTIVETITLE:
            return g_aulPalette16[P_DARKGRAY];
        case SYSCLR_MENU:
            return g_aulPalette16[P_PALEGRAY];
        case SYSCLR_MENUHILITEBGND:
            return g_aulPalette16[P_DARKBLUE];
        case SYSCLR_MENUHILITE:
            return g_aulPalette16[P_WHITE];
        case SYSCLR_ENTRYFIELD:
            return g_aulPalette16[P_WHITE];
        case SYSCLR_HILITEBACKGROUND:
            return g_aulPalette16[P_DARKBLUE];
        case SYSCLR_HILITEFOREGROUND:
            return g_aulPalette16[P_WHITE];
        case SYSCLR_BACKGROUND:
            return g_aulPalette16[P_DARKCYAN];
        // An index without a case gives black, with no sign to the caller.
        default:
            return g_aulPalette16[P_BLACK];
    }
}

}  // namespace plat

// SPDX-License-Identifier: GPL-3.0-or-later
// Graphics on a presentation space: colour, mix, lines, boxes, pels, text.
#pragma once

#include "platform/types.h"

// Colour indexes. Negative values are the fixed ones; the rest are the
// 16-colour palette and the system colours the controls paint with.
#define CLR_DEFAULT (-3L)
#define CLR_WHITE (-2L)
#define CLR_BLACK (-1L)
#define CLR_BACKGROUND 0L
#define CLR_BLUE 1L
#define CLR_RED 2L
#define CLR_PINK 3L
#define CLR_GREEN 4L
#define CLR_CYAN 5L
#define CLR_YELLOW 6L
#define CLR_NEUTRAL 7L
#define CLR_DARKGRAY 8L
#define CLR_DARKBLUE 9L
#define CLR_DARKRED 10L
#define CLR_DARKPINK 11L
#define CLR_DARKGREEN 12L
#define CLR_DARKCYAN 13L
#define CLR_BROWN 14L
#define CLR_PALEGRAY 15L

// System colours: the window background and the period control look.
#define SYSCLR_WINDOW (-100L)
#define SYSCLR_BUTTONLIGHT (-101L)
#define SYSCLR_BUTTONMIDDLE (-102L)
#define SYSCLR_BUTTONDARK (-103L)
#define SYSCLR_WINDOWTEXT (-104L)
#define SYSCLR_DISABLEDTEXT (-105L)
#define SYSCLR_ACTIVETITLE (-106L)
#define SYSCLR_ACTIVETITLETEXT (-107L)
#define SYSCLR_INACTIVETITLE (-108L)
#define SYSCLR_MENU (-109L)
#define SYSCLR_MENUHILITEBGND (-110L)
#define SYSCLR_MENUHILITE (-111L)
#define SYSCLR_ENTRYFIELD (-112L)
#define SYSCLR_HILITEBACKGROUND (-113L)
#define SYSCLR_HILITEFOREGROUND (-114L)
#define SYSCLR_BACKGROUND (-115L)

#define FM_DEFAULT 0L
#define FM_OR 1L
#define FM_OVERPAINT 2L
#define FM_XOR 4L

#define DRO_FILL 1L
#define DRO_OUTLINE 2L
#define DRO_OUTLINEFILL 3L

#define GPI_ERROR 0L
#define GPI_OK 1L

BOOL GpiSetColor(HPS hps, LONG lColor);
LONG GpiQueryColor(HPS hps);
BOOL GpiSetMix(HPS hps, LONG lMix);
LONG GpiQueryMix(HPS hps);
BOOL GpiMove(HPS hps, PPOINTL pptl);
LONG GpiLine(HPS hps, PPOINTL pptl);
LONG GpiBox(HPS hps, LONG lControl, PPOINTL pptlCorner, LONG lHRound, LONG lVRound);
LONG GpiSetPel(HPS hps, PPOINTL pptl);
LONG GpiQueryPel(HPS hps, PPOINTL pptl);

// Text in code page 865 at the baseline point pptl, in the current colour.
LONG GpiCharStringAt(HPS hps, PPOINTL pptl, LONG cch, PCSZ pch);

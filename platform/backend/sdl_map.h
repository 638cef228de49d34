// SPDX-License-Identifier: GPL-3.0-or-later
// How the SDL backend turns host events into the window system's raw input,
// and the host window's scale. Free of SDL state, so it is tested without a display.
#pragma once

#include <SDL.h>

#include "platform/pm/backend.h"

namespace plat {

// Enough for the longest SDL text event, one character a byte.
constexpr int SDL_MAX_RAW = 32;

struct SDLMAP {
    int iScale;          // host pixels per desktop pixel
    bool fAltAlone;      // left Alt is down and nothing else has come since
    bool fSuppressText;  // the key just pressed was delivered as RAW_KEY: drop its text
};

// The raw input for one SDL event, into ari (at least SDL_MAX_RAW entries);
// modNow is the modifier state for mouse events. Returns how many.
int SdlMapEvent(SDLMAP *pMap, const SDL_Event &ev, Uint16 modNow, RAWINPUT *ari);

// KC_SHIFT, KC_CTRL and KC_ALT of SDL modifiers. Only the left Alt key is
// Alt: on many layouts (the Nordic ones among them) the right one is AltGr.
USHORT SdlShiftFlags(Uint16 mod);

// The scale from PM_SCALE ("1", "2", ...: 0 if pszScale is not a whole number
// from 1 to SDL_MAX_SCALE); without pszScale, 2 if the doubled desktop fits in
// cxUsable x cyUsable, else 1.
constexpr int SDL_MAX_SCALE = 8;
int SdlChooseScale(const char *pszScale, int cxUsable, int cyUsable);

}  // namespace plat

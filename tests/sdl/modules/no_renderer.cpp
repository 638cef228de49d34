// SPDX-License-Identifier: GPL-3.0-or-later
// A machine on which SDL can make no renderer at all: preloaded, it stands
// in for SDL_CreateRenderer and refuses every one.
extern "C" int SDL_SetError(const char *pszFormat, ...);

extern "C" void *SDL_CreateRenderer(void *, int, unsigned)
{
    SDL_SetError("refused by the test");
    return nullptr;
}

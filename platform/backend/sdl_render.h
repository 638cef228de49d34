// SPDX-License-Identifier: GPL-3.0-or-later
// How the SDL display draws: SDL's software renderer unless SDL_RENDER_DRIVER
// names another, and the software one wherever that other cannot be made.
// The desktop is drawn in software anyway, and a GL renderer is the one that
// fails where OpenGL cannot be had (indirect GLX, a missing driver).
#pragma once

#include <SDL.h>

namespace plat {

// Before SDL_Init, on the thread that makes the SDL calls: the software
// renderer as the default, and an X error handler that says what went wrong
// where Xlib's own would end the process at the first error.
void SdlRenderSetUp();

// The renderer for the host window; nullptr, with SDL's reason in
// SDL_GetError, when not even the software one can be made.
SDL_Renderer *SdlCreateRenderer(SDL_Window *pWindow);

// The name of the renderer that SdlCreateRenderer made last ("software",
// "opengl", ...), or "" if it made none.
const char *SdlRendererName();

}  // namespace plat

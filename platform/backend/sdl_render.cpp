// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/backend/sdl_render.h"

#include <SDL_syswm.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "platform/text/quote.h"

namespace plat {
namespace {

// Said on stderr at most this many times a run; the rest only counted.
constexpr unsigned MAX_X_ERRORS_SAID = 10;

// Only the SDL thread talks to the X server, so only it runs the handler.
unsigned g_cXErrors = 0;
bool g_fQuietXErrors = false;
std::string g_strFirstQuiet;
std::string g_strRenderer;

std::string XErrorText(Display *pDisplay, const XErrorEvent *pev)
{
    char achText[128];
    XGetErrorText(pDisplay, pev->error_code, achText, sizeof achText);
    return std::string(achText) + " in request " + std::to_string(pev->request_code) + "." +
           std::to_string(pev->minor_code);
}

// Xlib's own handler prints the error and exits with status 1.
int OnXError(Display *pDisplay, XErrorEvent *pev)
{
    ++g_cXErrors;
    if (g_fQuietXErrors) {
        if (g_strFirstQuiet.empty()) g_strFirstQuiet = "X error " + XErrorText(pDisplay, pev);
        return 0;
    }
    if (g_cXErrors <= MAX_X_ERRORS_SAID)
        fprintf(stderr, "%s: X error %s; carrying on%s.\n", program_invocation_short_name,
                XErrorText(pDisplay, pev).c_str(), g_cXErrors == MAX_X_ERRORS_SAID ? " (no more are said)" : "");
    return 0;
}

// Waits until the X server has answered every request so far, so that the
// errors they raise have reached the handler.
void SyncX(SDL_Window *pWindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(pWindow, &info) && info.subsystem == SDL_SYSWM_X11) XSync(info.info.x11.display, False);
}

int DriverIndex(const char *pszName)
{
    for (int i = 0; i < SDL_GetNumRenderDrivers(); i++) {
        SDL_RendererInfo ri;
        if (SDL_GetRenderDriverInfo(i, &ri) == 0 && strcmp(ri.name, pszName) == 0) return i;
    }
    return -1;
}

// The named renderer, unless it cannot be made or raises an X error on the
// way; *pstrWhy says why not.
SDL_Renderer *TryRenderer(SDL_Window *pWindow, const char *pszName, std::string *pstrWhy)
{
    const int iDriver = DriverIndex(pszName);
    if (iDriver < 0) {
        *pstrWhy = "SDL has no such renderer";
        return nullptr;
    }
    const unsigned cErrorsBefore = g_cXErrors;
    g_fQuietXErrors = true;
    g_strFirstQuiet.clear();
    SDL_Renderer *pRenderer = SDL_CreateRenderer(pWindow, iDriver, 0);
    SyncX(pWindow);
    g_fQuietXErrors = false;
    if (pRenderer != nullptr && g_cXErrors == cErrorsBefore) return pRenderer;
    *pstrWhy = g_cXErrors != cErrorsBefore ? g_strFirstQuiet : SDL_GetError();
    if (pRenderer != nullptr) SDL_DestroyRenderer(pRenderer);
    return nullptr;
}

}  // namespace

void SdlRenderSetUp()
{
    // Hints yield to the environment: SDL_RENDER_DRIVER still chooses.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // The software renderer draws into the window's own framebuffer; SDL
    // would otherwise try OpenGL first to see whether it is faster.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    XSetErrorHandler(OnXError);
}

SDL_Renderer *SdlCreateRenderer(SDL_Window *pWindow)
{
    g_strRenderer.clear();
    const char *pszHint = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const std::string strAsked = pszHint != nullptr && *pszHint != 0 ? pszHint : "software";
    std::string strWhy;
    SDL_Renderer *pRenderer = TryRenderer(pWindow, strAsked.c_str(), &strWhy);
    if (pRenderer == nullptr && strAsked != "software") {
        fprintf(stderr, "%s: SDL_RENDER_DRIVER=%s: the renderer cannot be made (%s); drawing in software.\n",
                program_invocation_short_name, Printable(strAsked).c_str(), strWhy.c_str());
        pRenderer = TryRenderer(pWindow, "software", &strWhy);
    }
    if (pRenderer == nullptr) {
        SDL_SetError("%s", strWhy.c_str());
        return nullptr;
    }
    SDL_RendererInfo ri;
    if (SDL_GetRendererInfo(pRenderer, &ri) == 0) g_strRenderer = ri.name;
    return pRenderer;
}

const char *SdlRendererName() { return g_strRenderer.c_str(); }

}  // namespace plat

// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL backend: the desktop in a host window, scaled by a whole number.
// One thread of its own makes every SDL call; the other threads only leave
// requests and wake it with an SDL user event.
#include <SDL.h>
#include <SDL_syswm.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/icon.h"
#include "platform/backend/sdl_map.h"
#include "platform/backend/sdl_render.h"
#include "platform/fb/framebuffer.h"
#include "platform/pm/backend.h"
#include "platform/text/font.h"
#include "platform/text/quote.h"

namespace plat {

namespace {

// Presents at most this often while pixels keep changing.
constexpr Uint32 FRAME_MS = 16;

// What other threads ask of the host window.
struct REQUESTS {
    bool fTitle = false;
    std::string strTitle;  // UTF-8
    bool fIcon = false;
    int cxIcon = 0, cyIcon = 0;
    std::vector<uint32_t> aulIcon;  // ARGB, top row first
    bool fMinimize = false;
    bool fAlarm = false;
    bool fBusyChanged = false;
    bool fBusy = false;
};

struct SDLBACKEND {
    std::thread thread;
    std::mutex mtx;  // guards everything below; never held across an SDL wait
    std::condition_variable cvOpened;
    bool fOpenDone = false;
    bool fRunning = false;     // SDL is up: other threads may push events
    bool fNoRenderer = false;  // the host window opened, but nothing can draw into it
    bool fQuit = false;
    Uint32 evWake = 0;
    std::atomic<bool> fChangePending{false};
    REQUESTS req;
    bool fRequestWake = false;  // a wake for req is on its way
};

// Never destroyed: a program may exit with the host window still open.
SDLBACKEND &s_sdl = *new SDLBACKEND();

// The backend thread's own objects.
struct SDLHOST {
    SDL_Window *pWindow = nullptr;
    SDL_Renderer *pRenderer = nullptr;
    SDL_Texture *pTexture = nullptr;
    SDL_Cursor *pWait = nullptr;  // the busy sign; null where the host has none
    SDLMAP map{};
};

// With s_sdl.mtx held.
void WakeLocked()
{
    if (!s_sdl.fRunning) return;
    SDL_Event ev{};
    ev.type = s_sdl.evWake;
    SDL_PushEvent(&ev);
}

// With s_sdl.mtx held: one wake for any number of requests.
void WakeForRequestLocked()
{
    if (s_sdl.fRequestWake) return;
    s_sdl.fRequestWake = true;
    WakeLocked();
}

void SayNoDisplay(const char *pszWhy)
{
    // Headless without a script shows nothing and waits for nothing but a signal.
    const char *pszRun = program_invocation_name;
    fprintf(stderr,
            "%s: no display found (%s).\n"
            "Run it on a desktop, or under a virtual X server: xvfb-run %s\n"
            "or in a VNC viewer, from this machine or another: PM_DISPLAY=vnc %s\n"
            "or driven by a script, with no display: PM_DISPLAY=headless PM_SCRIPT=file %s\n",
            program_invocation_short_name, pszWhy, pszRun, pszRun, pszRun);
}

// The video drivers built into SDL, as SDL_VIDEODRIVER names them.
std::string VideoDrivers()
{
    std::string str;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); i++)
        str += (i == 0 ? "" : ", ") + std::string(SDL_GetVideoDriver(i));
    return str;
}

// Only a display that a person sees counts: SDL would otherwise fall back to
// drivers that show nothing. SDL_VIDEODRIVER in the environment still rules.
bool InitVideo()
{
    // With neither display named, asking SDL only adds its own complaints.
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY") && !getenv("SDL_VIDEODRIVER")) {
        SayNoDisplay("DISPLAY is not set");
        return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
    const char *pszX = getenv("DISPLAY");
    const char *pszDriver = getenv("SDL_VIDEODRIVER");
    std::string strWhy = SDL_GetError();
    SDL_Quit();
    if (pszDriver != nullptr && *pszDriver != 0 && strstr(pszDriver, "x11") == nullptr)
        strWhy = "SDL_VIDEODRIVER=" + Printable(pszDriver) + " asks for a video driver that does not start: " + strWhy +
                 "; SDL has " + VideoDrivers();
    else if (pszX != nullptr)
        strWhy = std::string("cannot connect to the X display ") + pszX;
    else if (getenv("WAYLAND_DISPLAY") == nullptr)
        strWhy = "DISPLAY is not set";
    SayNoDisplay(strWhy.c_str());
    return false;
}

int ChooseScale()
{
    SDL_Rect rc{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &rc) != 0) rc.w = rc.h = 0;
    const char *psz = getenv("PM_SCALE");
    int iScale = SdlChooseScale(psz, rc.w, rc.h);
    if (iScale == 0) {
        iScale = SdlChooseScale(nullptr, rc.w, rc.h);
        fprintf(stderr, "%s: PM_SCALE=%s is not a whole number from 1 to %d; using %d.\n",
                program_invocation_short_name, psz, SDL_MAX_SCALE, iScale);
    }
    return iScale;
}

// False when the host window cannot be had, or (*pfNoRenderer) nothing can draw into it.
bool CreateHost(SDLHOST *pHost, bool *pfNoRenderer)
{
    pHost->map.iScale = ChooseScale();
    pHost->pWindow = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      DESKTOP_CX * pHost->map.iScale, DESKTOP_CY * pHost->map.iScale, SDL_WINDOW_SHOWN);
    if (pHost->pWindow == nullptr) {
        fprintf(stderr, "%s: cannot open the host window (%s).\n", program_invocation_short_name, SDL_GetError());
        return false;
    }
    pHost->pRenderer = SdlCreateRenderer(pHost->pWindow);
    if (pHost->pRenderer != nullptr)
        pHost->pTexture = SDL_CreateTexture(pHost->pRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                            DESKTOP_CX, DESKTOP_CY);
    if (pHost->pTexture == nullptr) {
        fprintf(stderr, "%s: nothing can draw into the host window: no SDL renderer can be made (%s).\n",
                program_invocation_short_name, SDL_GetError());
        *pfNoRenderer = true;
        return false;
    }
    SDL_SetTextureBlendMode(pHost->pTexture, SDL_BLENDMODE_NONE);
    pHost->pWait = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    return true;
}

void DestroyHost(SDLHOST *pHost)
{
    if (pHost->pWait != nullptr) SDL_FreeCursor(pHost->pWait);
    if (pHost->pTexture != nullptr) SDL_DestroyTexture(pHost->pTexture);
    if (pHost->pRenderer != nullptr) SDL_DestroyRenderer(pHost->pRenderer);
    if (pHost->pWindow != nullptr) SDL_DestroyWindow(pHost->pWindow);
}

// Copies one desktop rectangle into the texture, with the alpha the texture wants.
void Upload(SDLHOST *pHost, const RECTL &rcl)
{
    SDL_Rect rc{rcl.xLeft, DESKTOP_CY - rcl.yTop, rcl.xRight - rcl.xLeft, rcl.yTop - rcl.yBottom};
    void *pv;
    int cbPitch;
    if (SDL_LockTexture(pHost->pTexture, &rc, &pv, &cbPitch) != 0) return;
    for (int i = 0; i < rc.h; i++) {
        const uint32_t *pulSrc = FbRow(rcl.yTop - 1 - i) + rcl.xLeft;
        uint32_t *pulDst = (uint32_t *)((BYTE *)pv + (size_t)i * cbPitch);
        for (int x = 0; x < rc.w; x++)
            pulDst[x] = pulSrc[x] | 0xFF000000u;
    }
    SDL_UnlockTexture(pHost->pTexture);
}

// Copies the changed rectangles (the whole desktop with fAll) into the
// texture and shows it, when something changed or the host asks (fExposed).
void Present(SDLHOST *pHost, bool fAll, bool fExposed)
{
    s_sdl.fChangePending = false;
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        RECTL arcl[FB_DIRTY_MAX];
        ULONG crcl = FbTakeDirty(arcl);
        if (fAll) {
            arcl[0] = RECTL{0, 0, DESKTOP_CX, DESKTOP_CY};
            crcl = 1;
        }
        if (crcl == 0 && !fExposed) return;
        for (ULONG i = 0; i < crcl; i++)
            Upload(pHost, arcl[i]);
    }
    SDL_RenderCopy(pHost->pRenderer, pHost->pTexture, nullptr, nullptr);
    SDL_RenderPresent(pHost->pRenderer);
}

// SDL has no bell: on X the server rings its own, as a terminal's bell does;
// everywhere the window asks for attention, which window managers show.
void SoundAlarm(SDLHOST *pHost)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(pHost->pWindow, &info) && info.subsystem == SDL_SYSWM_X11) {
        XBell(info.info.x11.display, 0);
        XFlush(info.info.x11.display);
    }
    SDL_FlashWindow(pHost->pWindow, SDL_FLASH_BRIEFLY);
}

void ApplyRequests(SDLHOST *pHost)
{
    REQUESTS req;
    {
        std::lock_guard<std::mutex> lock(s_sdl.mtx);
        std::swap(req, s_sdl.req);
        s_sdl.fRequestWake = false;
    }
    if (req.fTitle) SDL_SetWindowTitle(pHost->pWindow, req.strTitle.c_str());
    if (req.fIcon) {
        SDL_Surface *pSurface = SDL_CreateRGBSurfaceWithFormatFrom(req.aulIcon.data(), req.cxIcon, req.cyIcon, 32,
                                                                   req.cxIcon * 4, SDL_PIXELFORMAT_ARGB8888);
        if (pSurface != nullptr) {
            SDL_SetWindowIcon(pHost->pWindow, pSurface);
            SDL_FreeSurface(pSurface);
        }
    }
    if (req.fMinimize) SDL_MinimizeWindow(pHost->pWindow);
    if (req.fAlarm) SoundAlarm(pHost);
    // The host's own wait pointer over the window, as over any program that is busy.
    if (req.fBusyChanged && pHost->pWait != nullptr) SDL_SetCursor(req.fBusy ? pHost->pWait : SDL_GetDefaultCursor());
}

// Handles one event; false when the backend is to stop.
bool HandleEvent(SDLHOST *pHost, const SDL_Event &ev, bool *pfChanged, bool *pfExposed)
{
    if (ev.type == s_sdl.evWake) {
        std::lock_guard<std::mutex> lock(s_sdl.mtx);
        if (s_sdl.fQuit) return false;
        *pfChanged = true;
        return true;
    }
    if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_EXPOSED) *pfExposed = true;
    RAWINPUT ari[SDL_MAX_RAW];
    int c = SdlMapEvent(&pHost->map, ev, (Uint16)SDL_GetModState(), ari);
    for (int i = 0; i < c; i++)
        InputPost(ari[i]);
    return true;
}

void Run(SDLHOST *pHost)
{
    Present(pHost, true, true);
    Uint32 msLast = SDL_GetTicks();
    bool fChanged = false, fExposed = false;
    for (;;) {
        int msWait = -1;
        if (fChanged || fExposed) {
            Uint32 msSince = SDL_GetTicks() - msLast;
            msWait = msSince >= FRAME_MS ? 0 : (int)(FRAME_MS - msSince);
        }
        SDL_Event ev;
        bool fEvent = msWait < 0 ? SDL_WaitEvent(&ev) != 0 : SDL_WaitEventTimeout(&ev, msWait) != 0;
        while (fEvent) {
            if (!HandleEvent(pHost, ev, &fChanged, &fExposed)) return;
            fEvent = SDL_PollEvent(&ev) != 0;
        }
        ApplyRequests(pHost);
        if ((fChanged || fExposed) && SDL_GetTicks() - msLast >= FRAME_MS) {
            Present(pHost, false, fExposed);
            msLast = SDL_GetTicks();
            fChanged = fExposed = false;
        }
    }
}

void ReportOpened(bool fOk, bool fNoRenderer)
{
    std::lock_guard<std::mutex> lock(s_sdl.mtx);
    s_sdl.fOpenDone = true;
    s_sdl.fRunning = fOk;
    s_sdl.fNoRenderer = fNoRenderer;
    s_sdl.cvOpened.notify_all();
}

void ThreadMain()
{
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The click that brings the host window to the front also acts, as on the desktop it stands for.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SdlRenderSetUp();
    if (!InitVideo()) {
        ReportOpened(false, false);
        return;
    }
    SDLHOST host;
    s_sdl.evWake = SDL_RegisterEvents(1);
    bool fNoRenderer = false;
    bool fOk = s_sdl.evWake != (Uint32)-1 && CreateHost(&host, &fNoRenderer);
    ReportOpened(fOk, fNoRenderer);
    if (fOk) {
        ApplyRequests(&host);
        Run(&host);
    }
    DestroyHost(&host);
    SDL_Quit();
}

bool SdlOpen()
{
    {
        std::lock_guard<std::mutex> lock(s_sdl.mtx);
        s_sdl.fOpenDone = s_sdl.fRunning = s_sdl.fQuit = false;
        s_sdl.fChangePending = false;
        s_sdl.req = REQUESTS();
        s_sdl.fRequestWake = false;
    }
    s_sdl.thread = std::thread(ThreadMain);
    std::unique_lock<std::mutex> lock(s_sdl.mtx);
    s_sdl.cvOpened.wait(lock, [] { return s_sdl.fOpenDone; });
    bool fOk = s_sdl.fRunning, fNoRenderer = s_sdl.fNoRenderer;
    lock.unlock();
    if (!fOk) s_sdl.thread.join();
    // Not a missing display but a machine that cannot draw: a fault of its set-up.
    if (fNoRenderer) exit(2);
    return fOk;
}

void SdlClose()
{
    {
        std::lock_guard<std::mutex> lock(s_sdl.mtx);
        if (!s_sdl.fRunning) return;
        s_sdl.fQuit = true;
        WakeLocked();
        s_sdl.fRunning = false;
    }
    s_sdl.thread.join();
}

void SdlChanged()
{
    // Always the exchange: a plain load first may see a stale "pending" from
    // before the present that has just cleared it, and the change would wait
    // for the next one.
    if (s_sdl.fChangePending.exchange(true)) return;
    std::lock_guard<std::mutex> lock(s_sdl.mtx);
    WakeLocked();
}

void SdlTitle(PCSZ pszTitle)
{
    std::string str = Cp865ToUtf8(pszTitle);
    std::lock_guard<std::mutex> lock(s_sdl.mtx);
    s_sdl.req.strTitle = str;
    s_sdl.req.fTitle = true;
    WakeForRequestLocked();
}

void SdlIcon(const ICONTEMPLATE *pIcon)
{
    const ICONIMAGE *pImage = IconLargestImage(pIcon);
    if (pImage == nullptr) return;
    std::vector<uint32_t> aul((size_t)pImage->cx * pImage->cy);
    IconImageToArgb(pImage, aul.data());
    std::lock_guard<std::mutex> lock(s_sdl.mtx);
    s_sdl.req.aulIcon.swap(aul);
    s_sdl.req.cxIcon = pImage->cx;
    s_sdl.req.cyIcon = pImage->cy;
    s_sdl.req.fIcon = true;
    WakeForRequestLocked();
}

void SdlMinimize()
{
    std::lock_guard<std::mutex> lock(s_sdl.mtx);
    s_sdl.req.fMinimize = true;
    WakeForRequestLocked();
}

void SdlAlarm()
{
    std::lock_guard<std::mutex> lock(s_sdl.mtx);
    s_sdl.req.fAlarm = true;
    WakeForRequestLocked();
}

void SdlBusy(bool fBusy)
{
    std::lock_guard<std::mutex> lock(s_sdl.mtx);
    s_sdl.req.fBusyChanged = true;
    s_sdl.req.fBusy = fBusy;
    WakeForRequestLocked();
}

}  // namespace

const BACKEND g_backendSdl = {
    .pfnOpen = SdlOpen,
    .pfnClose = SdlClose,
    .pfnChanged = SdlChanged,
    .pfnTitle = SdlTitle,
    .pfnIcon = SdlIcon,
    .pfnMinimize = SdlMinimize,
    .pfnAlarm = SdlAlarm,
    .pfnBusy = SdlBusy,
};

}  // namespace plat

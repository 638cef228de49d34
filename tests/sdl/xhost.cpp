// SPDX-License-Identifier: GPL-3.0-or-later
#include "xhost.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern "C" {
// These declarations give XLIB the function types through decltype; the calls go through pointers
// that Load looks up at run time.
int XTestFakeKeyEvent(Display *, unsigned int, Bool, unsigned long);
int XTestFakeButtonEvent(Display *, unsigned int, Bool, unsigned long);
int XTestFakeMotionEvent(Display *, int, int, int, unsigned long);
}

namespace xhost {

namespace {

// The X-macro lists are laid out by hand.
// clang-format off
#define XFUNCS(F)                                                                                 \
    F(XOpenDisplay) F(XCloseDisplay) F(XQueryTree) F(XFree) F(XInternAtom) F(XGetWindowProperty) \
    F(XGetWindowAttributes) F(XTranslateCoordinates) F(XGetImage) F(XSendEvent) F(XSync)         \
    F(XSetInputFocus) F(XSelectInput) F(XPending) F(XNextEvent) F(XStringToKeysym)               \
    F(XKeysymToKeycode) F(XDisplayKeycodes) F(XGetKeyboardMapping) F(XChangeKeyboardMapping)     \
    F(XSetErrorHandler) F(XCreateSimpleWindow) F(XChangeWindowAttributes) F(XMapRaised)         \
    F(XDestroyWindow) F(XkbQueryExtension) F(XkbSelectEvents)
#define XTSTFUNCS(F) F(XTestFakeKeyEvent) F(XTestFakeButtonEvent) F(XTestFakeMotionEvent)

// The X functions the helpers call, as pointers, together with the one connection they share. The
// pointers are set by Load, and pDisplay is non-null only between ClientOpen and ClientClose.
struct XLIB {
    void *pvX11 = nullptr;
    void *pvXtst = nullptr;
// For XSync this makes a member also named XSync with the type of the real function. A function
// added to a list is thereby both declared here and looked up in Load.
#define DECLARE(name) decltype(&::name) name = nullptr;
    XFUNCS(DECLARE) XTSTFUNCS(DECLARE)
#undef DECLARE
    Display *pDisplay = nullptr;
    // How many spare key codes CodeOf has handed out on this connection; ClientOpen sets it back
    // to 0, since a new server starts with a fresh keyboard map.
    int cSpareUsed = 0;
};
// clang-format on

XLIB s_x;
pid_t s_pidServer = 0;

// Opens the libraries and looks up every listed function. The handles are not closed again, so the
// pointers stay valid from one connection to the next.
bool Load()
{
    if (s_x.pvX11 != nullptr) return true;
    void *pvX11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void *pvXtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (pvX11 == nullptr || pvXtst == nullptr) return false;
    bool fAll = true;
    // clang-format off
#define RESOLVE(lib, name)                                     \
    s_x.name = (decltype(&::name))dlsym(lib, #name);          \
    fAll = fAll && s_x.name != nullptr;
#define RESOLVE_X11(name) RESOLVE(pvX11, name)
#define RESOLVE_XTST(name) RESOLVE(pvXtst, name)
    XFUNCS(RESOLVE_X11) XTSTFUNCS(RESOLVE_XTST)
#undef RESOLVE
        // clang-format on
        s_x.pvX11 = pvX11;
    s_x.pvXtst = pvXtst;
    return fAll;
}

// Monotonic, so setting the system clock neither shortens nor stretches a timeout.
long NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// The backend's window may come and go while it is being looked at.
int IgnoreErrors(Display *, XErrorEvent *) { return 0; }

Atom Intern(const char *pszName) { return s_x.XInternAtom(s_x.pDisplay, pszName, False); }

// The backend runs inside the test process, so its window carries our own process id. Windows
// without the property, such as the one Cover makes, do not match.
bool OwnedByUs(Window w)
{
    Atom atType;
    int iFormat;
    unsigned long cItems, cbAfter;
    unsigned char *pb = nullptr;
    bool fOurs = false;
    if (s_x.XGetWindowProperty(s_x.pDisplay, w, Intern("_NET_WM_PID"), 0, 1, False, XA_CARDINAL, &atType, &iFormat,
                               &cItems, &cbAfter, &pb) == Success &&
        pb != nullptr) {
        // Xlib hands format 32 items over as longs, whatever the size of a long, hence the cast.
        fOurs = cItems == 1 && *(unsigned long *)pb == (unsigned long)getpid();
    }
    if (pb != nullptr) s_x.XFree(pb);
    return fOurs;
}

// Looks once through the direct children of the root and takes the first that is ours. With
// fMapped the window must also be viewable. When none fits, *pWin is left as it was.
bool FindOnce(HOSTWIN *pWin, bool fMapped)
{
    Display *pd = s_x.pDisplay;
    Window wRoot, wParent, *aw = nullptr;
    unsigned int cw = 0;
    bool fFound = false;
    s_x.XSync(pd, False);
    if (!s_x.XQueryTree(pd, DefaultRootWindow(pd), &wRoot, &wParent, &aw, &cw)) return false;
    for (unsigned int i = 0; i < cw && !fFound; i++) {
        XWindowAttributes wa;
        if (!OwnedByUs(aw[i]) || !s_x.XGetWindowAttributes(pd, aw[i], &wa)) continue;
        if (fMapped && wa.map_state != IsViewable) continue;
        Window wChild;
        pWin->id = aw[i];
        pWin->cx = wa.width;
        pWin->cy = wa.height;
        // Gives the window's inner corner in root coordinates, which ReadPixels, MovePointer and
        // Cover add their offsets to.
        s_x.XTranslateCoordinates(pd, aw[i], wRoot, 0, 0, &pWin->x, &pWin->y, &wChild);
        fFound = true;
    }
    if (aw != nullptr) s_x.XFree(aw);
    return fFound;
}

// Returns a key code that produces the keysym, changing the server's keyboard map if none does
// yet.
unsigned int CodeOf(const char *pszKeysym)
{
    Display *pd = s_x.pDisplay;
    KeySym ks = s_x.XStringToKeysym(pszKeysym);
    unsigned int kc = s_x.XKeysymToKeycode(pd, ks);
    if (kc != 0) return kc;
    // Puts the keysym on a key code near the top that nothing uses.
    int kcMin, kcMax, cPer;
    s_x.XDisplayKeycodes(pd, &kcMin, &kcMax);
    // Counts downwards: with a highest code of 255 the first spare is 254, the next 253.
    kc = (unsigned int)(kcMax - 1 - s_x.cSpareUsed++);
    KeySym *aks = s_x.XGetKeyboardMapping(pd, (KeyCode)kc, 1, &cPer);
    // The first two entries are the plain and the shifted symbol, so the key gives the same keysym
    // with Shift held.
    for (int i = 0; i < cPer; i++)
        aks[i] = i < 2 ? ks : NoSymbol;
    s_x.XChangeKeyboardMapping(pd, (int)kc, cPer, aks, 1);
    s_x.XFree(aks);
    s_x.XSync(pd, False);
    return kc;
}

}  // namespace

// Starts Xvfb and waits until it accepts connections. With -displayfd the server picks a free
// display itself and writes its number to the pipe when ready. DISPLAY is then set for this
// process, which is how both ClientOpen and the backend find the server.
bool ServerStart(int cx, int cy)
{
    int afd[2];
    if (pipe(afd) != 0) return false;
    char szFd[16], szScreen[32];
    snprintf(szFd, sizeof szFd, "%d", afd[1]);
    snprintf(szScreen, sizeof szScreen, "%dx%dx24", cx, cy);
    pid_t pid = fork();
    if (pid == 0) {
        // The window system blocks SIGTERM in its threads; the server must not inherit that.
        sigset_t set;
        sigemptyset(&set);
        sigprocmask(SIG_SETMASK, &set, nullptr);
        // Ends the server if the test dies without reaching ServerStop. The signal is tied to the
        // thread that forked, so that thread must outlive the server's use.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(afd[0]);
        int fdNull = open("/dev/null", O_WRONLY);
        dup2(fdNull, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", szFd, "-screen", "0", szScreen, "-nolisten", "tcp", "-noreset",
               (char *)nullptr);
        // Reached only if Xvfb could not be run. Leaving closes the pipe, and the parent reads end
        // of file instead of a number.
        _exit(127);
    }
    // While the parent held its own copy of the write end, the read below would never see end of
    // file if the server died.
    close(afd[1]);
    if (pid < 0) {
        close(afd[0]);
        return false;
    }
    char szDisplay[16] = ":";
    size_t cb = 1;
    char ch;
    // Reading "99" and a newline leaves ":99"; the bound keeps one byte for the terminating zero.
    while (cb < sizeof szDisplay - 1 && read(afd[0], &ch, 1) == 1 && ch != '\n')
        szDisplay[cb++] = ch;
    szDisplay[cb] = 0;
    close(afd[0]);
    s_pidServer = pid;
    // Only the colon is there: the server ended without naming a display. s_pidServer is already
    // set, so ServerStop can reap it.
    if (cb == 1) {
        ServerStop();
        return false;
    }
    setenv("DISPLAY", szDisplay, 1);
    return true;
}

// Waits for the server to be gone, so no zombie remains; a second call does nothing.
void ServerStop()
{
    if (s_pidServer <= 0) return;
    kill(s_pidServer, SIGTERM);
    waitpid(s_pidServer, nullptr, 0);
    s_pidServer = 0;
}

// Connects to the server named by DISPLAY, so ServerStart comes first.
bool ClientOpen()
{
    if (!Load()) return false;
    s_x.pDisplay = s_x.XOpenDisplay(nullptr);
    if (s_x.pDisplay == nullptr) return false;
    // Xlib's default handler ends the process on an X error, and a window vanishing between two
    // requests is enough to cause one. The handler holds for the whole process, not just this
    // connection.
    s_x.XSetErrorHandler(IgnoreErrors);
    s_x.cSpareUsed = 0;
    return true;
}

// Call it before ServerStop: Xlib ends the process when it finds its server gone.
void ClientClose()
{
    if (s_x.pDisplay != nullptr) s_x.XCloseDisplay(s_x.pDisplay);
    s_x.pDisplay = nullptr;
}

// Polls every 10 ms until the window is viewable. It looks at least once, even with a timeout of
// 0.
bool FindWindow(HOSTWIN *pWin, int msTimeout)
{
    long msEnd = NowMs() + msTimeout;
    while (!FindOnce(pWin, true)) {
        if (NowMs() > msEnd) return false;
        usleep(10000);
    }
    return true;
}

// Looks once, without waiting, and counts an unmapped window too, so a window merely hidden is not
// taken for a closed one.
bool HasWindow()
{
    HOSTWIN win;
    return FindOnce(&win, false);
}

// Returns 0xRRGGBB values row by row from the top, pixel (x, y) at y * win.cx + x. The result is
// empty if the server refuses, as it does when the rectangle reaches beyond the screen.
std::vector<uint32_t> ReadPixels(const HOSTWIN &win)
{
    std::vector<uint32_t> aul;
    // From the screen, as the user sees it: a window's own contents under
    // another window are undefined.
    XImage *pImage = s_x.XGetImage(s_x.pDisplay, DefaultRootWindow(s_x.pDisplay), win.x, win.y, (unsigned)win.cx,
                                   (unsigned)win.cy, AllPlanes, ZPixmap);
    if (pImage == nullptr) return aul;
    aul.resize((size_t)win.cx * win.cy);
    for (int y = 0; y < win.cy; y++)
        for (int x = 0; x < win.cx; x++)
            aul[(size_t)y * win.cx + x] = (uint32_t)(XGetPixel(pImage, x, y) & 0xFFFFFF);
    // XGetPixel and XDestroyImage are macros that call through the image itself, so they need no
    // entry in XFUNCS.
    XDestroyImage(pImage);
    return aul;
}

std::string Utf8Property(const HOSTWIN &win, const char *pszName)
{
    Atom atType;
    int iFormat;
    unsigned long cItems, cbAfter;
    unsigned char *pb = nullptr;
    std::string str;
    // The length is counted in 4-byte units, so at most 4096 bytes are read. A missing property or
    // one of another type gives "".
    if (s_x.XGetWindowProperty(s_x.pDisplay, win.id, Intern(pszName), 0, 1024, False, Intern("UTF8_STRING"), &atType,
                               &iFormat, &cItems, &cbAfter, &pb) == Success &&
        pb != nullptr && iFormat == 8)
        str.assign((const char *)pb, cItems);
    if (pb != nullptr) s_x.XFree(pb);
    return str;
}

// Returns the property's 32-bit items, or nothing if it is missing or of another type. With 64-bit
// longs, 0xFF000080 arrives as 0xFFFFFFFFFF000080 and the mask restores it.
std::vector<unsigned long> CardinalProperty(const HOSTWIN &win, const char *pszName)
{
    Atom atType;
    int iFormat;
    unsigned long cItems, cbAfter;
    unsigned char *pb = nullptr;
    std::vector<unsigned long> aul;
    if (s_x.XGetWindowProperty(s_x.pDisplay, win.id, Intern(pszName), 0, 1 << 20, False, XA_CARDINAL, &atType, &iFormat,
                               &cItems, &cbAfter, &pb) == Success &&
        pb != nullptr && iFormat == 32)
        for (unsigned long i = 0; i < cItems; i++)  // Xlib hands format 32 as longs, sign-extended
            aul.push_back(((const unsigned long *)pb)[i] & 0xFFFFFFFFul);
    if (pb != nullptr) s_x.XFree(pb);
    return aul;
}

// x and y count from the window's corner as FindWindow recorded it; if the window has moved since,
// find it again first.
void MovePointer(const HOSTWIN &win, int x, int y)
{
    s_x.XTestFakeMotionEvent(s_x.pDisplay, -1, win.x + x, win.y + y, CurrentTime);
    s_x.XSync(s_x.pDisplay, False);
}

// Returns width, height and the two hot spot coordinates, then the pixels: 4 + 256 = 260 values
// for a 16 x 16 pointer. Without libXfixes it returns nothing.
std::vector<unsigned long> PointerShape()
{
    using Fn = decltype(&::XFixesGetCursorImage);
    static void *s_pvXfixes = dlopen("libXfixes.so.3", RTLD_NOW | RTLD_LOCAL);
    static Fn s_pfnGet = s_pvXfixes ? (Fn)dlsym(s_pvXfixes, "XFixesGetCursorImage") : nullptr;
    std::vector<unsigned long> aul;
    XFixesCursorImage *pImage = s_pfnGet ? s_pfnGet(s_x.pDisplay) : nullptr;
    if (pImage == nullptr) return aul;
    aul = {pImage->width, pImage->height, pImage->xhot, pImage->yhot};
    aul.insert(aul.end(), pImage->pixels, pImage->pixels + (size_t)pImage->width * pImage->height);
    s_x.XFree(pImage);
    return aul;
}

void LeftButton(bool fDown)
{
    s_x.XTestFakeButtonEvent(s_x.pDisplay, 1, fDown, CurrentTime);
    s_x.XSync(s_x.pDisplay, False);
}

// XSync returns once the server has processed the event, though the window's owner may not have
// read it yet.
void Key(const char *pszKeysym, bool fDown)
{
    s_x.XTestFakeKeyEvent(s_x.pDisplay, CodeOf(pszKeysym), fDown, CurrentTime);
    s_x.XSync(s_x.pDisplay, False);
}

void Tap(const char *pszKeysym)
{
    Key(pszKeysym, true);
    Key(pszKeysym, false);
}

// Sets the focus directly, without asking a window manager. The server refuses a window that is
// not viewable, and IgnoreErrors swallows that error.
void Focus(const HOSTWIN &win)
{
    s_x.XSetInputFocus(s_x.pDisplay, win.id, RevertToPointerRoot, CurrentTime);
    s_x.XSync(s_x.pDisplay, False);
}

// Puts a plain window over part of the host window, waits up to 5 s until it shows, and removes
// it, so that the area beneath has to be shown again. ulRgb needs a zero top byte, because
// ReadPixels masks that byte off.
bool Cover(const HOSTWIN &win, int x, int y, int cx, int cy, uint32_t ulRgb)
{
    Display *pd = s_x.pDisplay;
    Window w = s_x.XCreateSimpleWindow(pd, DefaultRootWindow(pd), win.x + x, win.y + y, (unsigned)cx, (unsigned)cy, 0,
                                       0, ulRgb);
    XSetWindowAttributes swa{};
    // Must be set before mapping, so that a window manager would neither move nor frame the
    // window.
    swa.override_redirect = True;
    s_x.XChangeWindowAttributes(pd, w, CWOverrideRedirect, &swa);
    s_x.XMapRaised(pd, w);
    s_x.XSync(pd, False);
    bool fShown = false;
    for (long msEnd = NowMs() + 5000; !fShown && NowMs() <= msEnd; usleep(10000)) {
        std::vector<uint32_t> aul = ReadPixels(win);
        // Tests the middle of the cover: x = 10 and cx = 20 look at column 20. That point must lie
        // inside the host window.
        fShown = !aul.empty() && aul[(size_t)(y + cy / 2) * win.cx + x + cx / 2] == ulRgb;
    }
    s_x.XDestroyWindow(pd, w);
    s_x.XSync(pd, False);
    return fShown;
}

// Sends the message a window manager sends when the user closes a window. With an empty event mask
// it goes to the client that created the window.
void SendDelete(const HOSTWIN &win)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = win.id;
    ev.xclient.message_type = Intern("WM_PROTOCOLS");
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)Intern("WM_DELETE_WINDOW");
    ev.xclient.data.l[1] = CurrentTime;
    s_x.XSendEvent(s_x.pDisplay, win.id, False, NoEventMask, &ev);
    s_x.XSync(s_x.pDisplay, False);
}

// Iconify requests are messages sent to the root window. Call this before the action under test,
// as the server does not keep events for a client that has not selected them.
void WatchRoot()
{
    s_x.XSelectInput(s_x.pDisplay, DefaultRootWindow(s_x.pDisplay), SubstructureNotifyMask);
    s_x.XSync(s_x.pDisplay, False);
}

// Takes events off the queue until the request for this window turns up. The others are dropped,
// including bells that CountBells would have counted.
bool WaitIconifyRequest(const HOSTWIN &win, int msTimeout)
{
    Atom atChangeState = Intern("WM_CHANGE_STATE");
    long msEnd = NowMs() + msTimeout;
    while (NowMs() <= msEnd) {
        while (s_x.XPending(s_x.pDisplay) > 0) {
            XEvent ev;
            s_x.XNextEvent(s_x.pDisplay, &ev);
            if (ev.type == ClientMessage && ev.xclient.window == win.id && ev.xclient.message_type == atChangeState &&
                ev.xclient.data.l[0] == IconicState)
                return true;
        }
        usleep(10000);
    }
    return false;
}

// The server assigns the extension's event number, so it is known only after WatchBell.
int s_iXkbEvent = -1;

bool WatchBell()
{
    int iOpcode, iError, iMajor = XkbMajorVersion, iMinor = XkbMinorVersion;
    if (!s_x.XkbQueryExtension(s_x.pDisplay, &iOpcode, &s_iXkbEvent, &iError, &iMajor, &iMinor)) return false;
    s_x.XkbSelectEvents(s_x.pDisplay, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    s_x.XSync(s_x.pDisplay, False);
    return true;
}

// Returns as soon as one pass over the queue has found a bell, with the number found in that pass,
// or 0 once msWait is over. Bells that ring later are left for the next call.
int CountBells(int msWait)
{
    int cBells = 0;
    long msEnd = NowMs() + msWait;
    do {
        while (s_x.XPending(s_x.pDisplay) > 0) {
            XEvent ev;
            s_x.XNextEvent(s_x.pDisplay, &ev);
            // All XKB events share one event type, and xkb_type tells them apart.
            if (ev.type == s_iXkbEvent && reinterpret_cast<XkbEvent *>(&ev)->any.xkb_type == XkbBellNotify) cBells++;
        }
        if (cBells == 0) usleep(10000);
    } while (cBells == 0 && NowMs() <= msEnd);
    return cBells;
}

}  // namespace xhost

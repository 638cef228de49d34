// SPDX-License-Identifier: GPL-3.0-or-later
// The VNC display: the desktop served over RFB by libvncserver, so that any
// VNC viewer, or a browser through noVNC, shows and drives the program. One
// thread of its own makes every libvncserver call; the other threads only
// leave requests and wake it.
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/vnc_map.h"
#include "platform/fb/framebuffer.h"
#include "platform/pm/backend.h"
#include "platform/pm/queue.h"
#include "platform/text/font.h"
// Last: it gives TRUE its own value, for its own rfbBool.
#include <rfb/rfb.h>

namespace plat {

namespace {

constexpr int VNC_BASE_PORT = 5900;
// Enough for a bench of viewers; the server's select() cannot take many more.
constexpr int MAX_VIEWERS = 16;
// How long a viewer may stall a message or an update before it is dropped.
constexpr int VIEWER_WAIT_MS = 5000;
// Rows compared together when looking for the columns that changed.
constexpr int BAND_CY = 16;
// Changed columns closer than this are sent as one rectangle.
constexpr int JOIN_CX = 8;
// A change goes out once the program has finished drawing, or after this
// long: what a repaint passes through (a pane cleared, a bar taken away) is
// not sent.
constexpr ULONG SETTLE_MS = 10;

struct VNCBACKEND {
    std::thread thread;
    rfbScreenInfoPtr pScreen = nullptr;
    int fdListen = -1;
    int fdWake = -1;
    std::atomic<bool> fQuit{false};
    std::atomic<bool> fChangePending{false};
    std::atomic<bool> fAlarm{false};
    std::mutex mtx;  // guards strTitle and fTitle
    std::string strTitle;
    bool fTitle = false;
    std::string strName;  // the desktop name new viewers are told, UTF-8
    std::string strPassword;
    char *apszPasswords[2] = {nullptr, nullptr};
    rfbCursorPtr pArrow = nullptr;
    rfbCursorPtr pWait = nullptr;  // the pointer while the program is busy
    std::atomic<bool> fBusy{false};
    std::atomic<bool> fBusyChanged{false};
    int cViewers = 0;
    // What the viewers are sent: the desktop's pixels as of the last copy, top row first.
    uint32_t aulFrame[DESKTOP_CX * DESKTOP_CY];
};

// Never destroyed: a program may exit with viewers still connected.
VNCBACKEND &s_vnc = *new VNCBACKEND();

[[noreturn]] void RefuseSettings(const std::string &strWhy)
{
    fprintf(stderr, "%s: %s\n", program_invocation_short_name, strWhy.c_str());
    exit(2);
}

void Quiet(const char *, ...) {}

// The listening address: loopback unless PM_VNC_LISTEN names another.
struct LISTEN {
    sockaddr_storage ss;
    socklen_t cb;
    bool fLoopback;
    std::string strShown;  // as the user would write it
};

LISTEN ParseListen()
{
    LISTEN l{};
    const char *pszDisplay = getenv("PM_VNC_DISPLAY");
    long lDisplay = 0;
    if (pszDisplay != nullptr && *pszDisplay != 0) {
        char *pszEnd = nullptr;
        errno = 0;
        lDisplay = strtol(pszDisplay, &pszEnd, 10);
        if (*pszEnd != 0 || errno != 0 || !(*pszDisplay >= '0' && *pszDisplay <= '9') || lDisplay < 0 ||
            lDisplay > 65535 - VNC_BASE_PORT)
            RefuseSettings(std::string("PM_VNC_DISPLAY=") + pszDisplay + " is not a display number from 0 to " +
                           std::to_string(65535 - VNC_BASE_PORT));
    }
    uint16_t usPort = (uint16_t)(VNC_BASE_PORT + lDisplay);
    const char *pszListen = getenv("PM_VNC_LISTEN");
    std::string strAddr = pszListen != nullptr && *pszListen != 0 ? pszListen : "127.0.0.1";
    std::string strBare = strAddr;
    if (strBare.size() > 2 && strBare.front() == '[' && strBare.back() == ']')
        strBare = strBare.substr(1, strBare.size() - 2);
    sockaddr_in *psin = (sockaddr_in *)&l.ss;
    sockaddr_in6 *psin6 = (sockaddr_in6 *)&l.ss;
    if (inet_pton(AF_INET, strBare.c_str(), &psin->sin_addr) == 1) {
        psin->sin_family = AF_INET;
        psin->sin_port = htons(usPort);
        l.cb = sizeof *psin;
        l.fLoopback = (ntohl(psin->sin_addr.s_addr) >> 24) == 127;
        l.strShown = strBare + ":" + std::to_string(usPort);
    } else if (inet_pton(AF_INET6, strBare.c_str(), &psin6->sin6_addr) == 1) {
        psin6->sin6_family = AF_INET6;
        psin6->sin6_port = htons(usPort);
        l.cb = sizeof *psin6;
        const uint8_t *pb = psin6->sin6_addr.s6_addr;
        l.fLoopback =
            IN6_IS_ADDR_LOOPBACK(&psin6->sin6_addr) || (IN6_IS_ADDR_V4MAPPED(&psin6->sin6_addr) && pb[12] == 127);
        l.strShown = "[" + strBare + "]:" + std::to_string(usPort);
    } else {
        RefuseSettings("PM_VNC_LISTEN=" + strAddr + " is not an IPv4 or IPv6 address");
    }
    return l;
}

// The VNC password from the first line of PM_VNC_PASSWORD_FILE; "" without one.
std::string ReadPassword()
{
    const char *pszFile = getenv("PM_VNC_PASSWORD_FILE");
    if (pszFile == nullptr || *pszFile == 0) return "";
    std::ifstream in(pszFile);
    std::string strLine;
    if (!in || !std::getline(in, strLine))
        RefuseSettings(std::string("PM_VNC_PASSWORD_FILE=") + pszFile + ": cannot read the password");
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    if (strLine.empty())
        RefuseSettings(std::string("PM_VNC_PASSWORD_FILE=") + pszFile + ": the first line, the password, is empty");
    if (strLine.size() > 8)
        fprintf(stderr, "%s: VNC authentication uses only the first 8 characters of the password in %s\n",
                program_invocation_short_name, pszFile);
    return strLine;
}

int OpenListener(const LISTEN &l)
{
    int fd = socket(l.ss.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int fOne = 1;
    if (fd >= 0) {
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &fOne, sizeof fOne);
        if (l.ss.ss_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &fOne, sizeof fOne);
        if (bind(fd, (const sockaddr *)&l.ss, l.cb) == 0 && listen(fd, 8) == 0) return fd;
    }
    fprintf(stderr, "%s: cannot serve the VNC display on %s (%s)\n", program_invocation_short_name, l.strShown.c_str(),
            strerror(errno));
    if (fd >= 0) close(fd);
    return -1;
}

void AddFd(int fd)
{
    FD_SET(fd, &s_vnc.pScreen->allFds);
    if (fd > s_vnc.pScreen->maxFd) s_vnc.pScreen->maxFd = fd;
}

void Wake()
{
    uint64_t ul = 1;
    ssize_t cb = write(s_vnc.fdWake, &ul, sizeof ul);
    (void)cb;  // a full counter wakes the thread all the same
}

// ---- the viewers' input, on the backend thread ----

void PostAll(const RAWINPUT *ari, int c)
{
    for (int i = 0; i < c; i++)
        InputPost(ari[i]);
}

void OnKey(rfbBool fDown, rfbKeySym ulKeysym, rfbClientPtr pcl)
{
    RAWINPUT ari[VNC_MAX_RAW];
    PostAll(ari, VncMapKey((VNCVIEWER *)pcl->clientData, fDown != 0, ulKeysym, ari));
}

void OnPointer(int fsButtons, int x, int y, rfbClientPtr pcl)
{
    RAWINPUT ari[VNC_MAX_RAW];
    PostAll(ari, VncMapPointer((VNCVIEWER *)pcl->clientData, fsButtons, x, y, ari));
}

// The viewers' clipboard means nothing to the program.
void OnCutText(char *, int, rfbClientPtr) {}

void OnGone(rfbClientPtr pcl)
{
    VNCVIEWER *pv = (VNCVIEWER *)pcl->clientData;
    RAWINPUT ari[VNC_MAX_RAW];
    if (!s_vnc.fQuit) PostAll(ari, VncMapGone(pv, ari));
    delete pv;
    pcl->clientData = nullptr;
    // libvncserver 0.9.14 forgets a WebSocket viewer's state when it goes.
    free(pcl->wsctx);
    pcl->wsctx = nullptr;
    s_vnc.cViewers--;
}

// With no viewer the frame is left as it was; the first to come gets it afresh.
void RefreshFrame()
{
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    RECTL arcl[FB_DIRTY_MAX];
    FbTakeDirty(arcl);
    for (int r = 0; r < DESKTOP_CY; r++)
        memcpy(&s_vnc.aulFrame[(size_t)r * DESKTOP_CX], FbRow(DESKTOP_CY - 1 - r), DESKTOP_CX * sizeof(uint32_t));
}

rfbNewClientAction OnNewViewer(rfbClientPtr pcl)
{
    pcl->clientData = new VNCVIEWER{};
    pcl->clientGoneHook = OnGone;
    if (s_vnc.cViewers++ == 0) RefreshFrame();
    return RFB_CLIENT_ACCEPT;
}

// Just before each update: the viewer gets the desktop's own pixels. Lossy
// encodings are off whatever it asked for; a viewer that asked the server to
// scale is dropped; the arrow goes as a cursor shape to viewers that draw
// one, and to no other (the server would draw it into their pixels).
void BeforeUpdate(rfbClientPtr pcl)
{
    pcl->tightQualityLevel = -1;
    pcl->turboQualityLevel = -1;
    if (pcl->preferredEncoding == rfbEncodingZYWRLE) pcl->preferredEncoding = rfbEncodingZRLE;
    if (pcl->scaledScreen != pcl->screen) rfbCloseClient(pcl);
    pcl->screen->cursor = !pcl->enableCursorShapeUpdates ? nullptr : s_vnc.fBusy ? s_vnc.pWait : s_vnc.pArrow;
}

// The pointer changed: each viewer that draws its own is sent the new one.
void SendPointerShapes()
{
    rfbClientIteratorPtr pit = rfbGetClientIterator(s_vnc.pScreen);
    while (rfbClientPtr pcl = rfbClientIteratorNext(pit))
        if (pcl->enableCursorShapeUpdates) pcl->cursorWasChanged = TRUE;
    rfbReleaseClientIterator(pit);
}

rfbBool CheckPassword(rfbClientPtr pcl, const char *pbResponse, int cb)
{
    if (rfbCheckPasswordByList(pcl, pbResponse, cb)) return TRUE;
    fprintf(stderr, "%s: a VNC viewer at %s gave a wrong password\n", program_invocation_short_name, pcl->host);
    return FALSE;
}

void AcceptViewers()
{
    for (;;) {
        int fd = accept4(s_vnc.fdListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        if (fd >= FD_SETSIZE || s_vnc.cViewers >= MAX_VIEWERS) {
            close(fd);
            continue;
        }
        int fOne = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &fOne, sizeof fOne);
        rfbNewClient(s_vnc.pScreen, fd);
    }
}

// ---- the pixels, on the backend thread ----

// Copies what changed in one changed rectangle into the viewers' frame and
// notes the runs of columns that really differ, band by band.
struct RUN {
    int x0, x1, y0, y1;  // top-left origin, exclusive ends
};

void CopyRect(const RECTL &rcl, std::vector<RUN> &arun)
{
    int r0 = DESKTOP_CY - rcl.yTop, r1 = DESKTOP_CY - rcl.yBottom;  // rows from the top
    for (int rBand = r0; rBand < r1; rBand += BAND_CY) {
        int rEnd = rBand + BAND_CY < r1 ? rBand + BAND_CY : r1;
        bool afChanged[DESKTOP_CX] = {};
        for (int r = rBand; r < rEnd; r++) {
            const uint32_t *pulSrc = FbRow(DESKTOP_CY - 1 - r);
            const uint32_t *pulDst = &s_vnc.aulFrame[(size_t)r * DESKTOP_CX];
            for (int x = rcl.xLeft; x < rcl.xRight; x++)
                afChanged[x] |= pulSrc[x] != pulDst[x];
        }
        for (int x = rcl.xLeft; x < rcl.xRight;) {
            if (!afChanged[x]) {
                x++;
                continue;
            }
            int xEnd = x + 1, xGap = xEnd;
            for (; xGap < rcl.xRight && xGap - xEnd < JOIN_CX; xGap++)
                if (afChanged[xGap]) xEnd = xGap + 1;
            for (int r = rBand; r < rEnd; r++)
                memcpy(&s_vnc.aulFrame[(size_t)r * DESKTOP_CX + x], FbRow(DESKTOP_CY - 1 - r) + x,
                       (size_t)(xEnd - x) * sizeof(uint32_t));
            arun.push_back(RUN{x, xEnd, rBand, rEnd});
            x = xEnd;
        }
    }
}

// Hands the viewers what changed since the last call; false if nothing did.
bool CopyChanges()
{
    static std::vector<RUN> s_arun;
    s_arun.clear();
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        RECTL arcl[FB_DIRTY_MAX];
        ULONG crcl = FbTakeDirty(arcl);
        for (ULONG i = 0; i < crcl; i++)
            CopyRect(arcl[i], s_arun);
    }
    for (const RUN &run : s_arun)
        rfbMarkRectAsModified(s_vnc.pScreen, run.x0, run.y0, run.x1, run.y1);
    return !s_arun.empty();
}

void ApplyTitle()
{
    std::lock_guard<std::mutex> lock(s_vnc.mtx);
    if (!s_vnc.fTitle) return;
    s_vnc.fTitle = false;
    s_vnc.strName = s_vnc.strTitle;
    s_vnc.pScreen->desktopName = s_vnc.strName.c_str();
}

void Run()
{
    bool fSend = true;
    while (!s_vnc.fQuit) {
        // A change just marked goes out in this round; otherwise wait for a viewer or a wake.
        rfbProcessEvents(s_vnc.pScreen, fSend ? 0 : 1000000);
        uint64_t ul;
        while (read(s_vnc.fdWake, &ul, sizeof ul) > 0) {
        }
        AcceptViewers();
        ApplyTitle();
        if (s_vnc.cViewers > 0 && s_vnc.fChangePending) WaitPlatformIdle(SETTLE_MS);
        fSend = s_vnc.fChangePending.exchange(false) && s_vnc.cViewers > 0 && CopyChanges();
        if (s_vnc.fAlarm.exchange(false)) rfbSendBell(s_vnc.pScreen);
        if (s_vnc.fBusyChanged.exchange(false)) SendPointerShapes();
    }
    rfbShutdownServer(s_vnc.pScreen, TRUE);
    s_vnc.pScreen->cursor = nullptr;
    s_vnc.pScreen->frameBuffer = nullptr;
    rfbScreenCleanup(s_vnc.pScreen);
    s_vnc.pScreen = nullptr;
    rfbFreeCursor(s_vnc.pArrow);
    s_vnc.pArrow = nullptr;
    rfbFreeCursor(s_vnc.pWait);
    s_vnc.pWait = nullptr;
    close(s_vnc.fdListen);
    s_vnc.fdListen = -1;
    // fdWake stays open: another thread may still wake a thread that has gone.
}

// A pointer viewers draw themselves, from rows of its pixels: '.' white,
// 'x' black, ' ' none.
rfbCursorPtr MakePointer(const char *pszShape, size_t cb, int cx, int cy, int xHot, int yHot)
{
    std::string strSource(cb, 0), strMask(cb, 0);
    for (size_t i = 0; i < cb; i++) {
        strSource[i] = pszShape[i] == '.' ? 'x' : pszShape[i] == 0 ? 0 : ' ';
        strMask[i] = pszShape[i] == ' ' ? ' ' : pszShape[i];
    }
    rfbCursorPtr pc = rfbMakeXCursor(cx, cy, strSource.data(), strMask.data());
    pc->foreRed = pc->foreGreen = pc->foreBlue = 0xFFFF;
    pc->backRed = pc->backGreen = pc->backBlue = 0;
    pc->xhot = (unsigned short)xHot;
    pc->yhot = (unsigned short)yHot;
    return pc;
}

// The usual pointer: a plain arrow, white with a black rim.
rfbCursorPtr MakeArrow()
{
    static const char s_szShape[] = "x           "
                                    "xx          "
                                    "x.x         "
                                    "x..x        "
                                    "x...x       "
                                    "x....x      "
                                    "x.....x     "
                                    "x......x    "
                                    "x.......x   "
                                    "x........x  "
                                    "x.....xxxxx "
                                    "x..x..x     "
                                    "x.x x..x    "
                                    "xx  x..x    "
                                    "x    x..x   "
                                    "     x..x   "
                                    "      xx    ";
    return MakePointer(s_szShape, sizeof s_szShape, 12, 17, 0, 0);
}

// The pointer while the program is busy: a clock, white with a black rim.
rfbCursorPtr MakeWait()
{
    static const char s_szShape[] = "    xxxxx    "
                                    "  xx.....xx  "
                                    " x....x....x "
                                    " x....x....x "
                                    "x.....x.....x"
                                    "x.....x.....x"
                                    "x.....xxxx..x"
                                    "x...........x"
                                    "x...........x"
                                    " x.........x "
                                    " x.........x "
                                    "  xx.....xx  "
                                    "    xxxxx    ";
    return MakePointer(s_szShape, sizeof s_szShape, 13, 13, 6, 6);
}

bool VncOpen()
{
    LISTEN l = ParseListen();
    s_vnc.strPassword = ReadPassword();
    if (!l.fLoopback && s_vnc.strPassword.empty())
        RefuseSettings("PM_VNC_LISTEN=" + std::string(getenv("PM_VNC_LISTEN")) +
                       " is not a loopback address: anyone who reaches it could drive the program.\n"
                       "Set PM_VNC_PASSWORD_FILE too, or better keep the loopback address and "
                       "reach it through an SSH tunnel (see the README).");
    s_vnc.fdListen = OpenListener(l);
    if (s_vnc.fdListen < 0) return false;
    s_vnc.fdWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    rfbLog = Quiet;
    rfbErr = Quiet;
    rfbMaxClientWait = VIEWER_WAIT_MS;
    int argc = 1;
    char szName[] = "sample";
    char *argv[] = {szName, nullptr};
    rfbScreenInfoPtr ps = rfbGetScreen(&argc, argv, DESKTOP_CX, DESKTOP_CY, 8, 3, 4);
    if (s_vnc.fdWake < 0 || ps == nullptr) {
        fprintf(stderr, "%s: cannot start the VNC server\n", program_invocation_short_name);
        return false;
    }
    s_vnc.pScreen = ps;
    // 0x00RRGGBB words, as the framebuffer holds them.
    ps->serverFormat.redShift = 16;
    ps->serverFormat.greenShift = 8;
    ps->serverFormat.blueShift = 0;
    ps->frameBuffer = (char *)s_vnc.aulFrame;
    s_vnc.strName = "sample";
    ps->desktopName = s_vnc.strName.c_str();
    ps->port = 0;  // the listening socket is ours, on exactly the address asked for
    ps->ipv6port = 0;
    ps->alwaysShared = TRUE;
    ps->deferUpdateTime = 0;
    ps->maxClientWait = VIEWER_WAIT_MS;
    ps->kbdAddEvent = OnKey;
    ps->ptrAddEvent = OnPointer;
    ps->setXCutText = OnCutText;
    ps->newClientHook = OnNewViewer;
    ps->displayHook = BeforeUpdate;
    s_vnc.pArrow = MakeArrow();
    s_vnc.pWait = MakeWait();
    ps->cursor = nullptr;
    if (!s_vnc.strPassword.empty()) {
        s_vnc.apszPasswords[0] = s_vnc.strPassword.data();
        ps->authPasswdData = (void *)s_vnc.apszPasswords;
        ps->passwordCheck = CheckPassword;
    }
    rfbInitServer(ps);
    FD_ZERO(&ps->allFds);
    ps->maxFd = -1;
    AddFd(s_vnc.fdListen);
    AddFd(s_vnc.fdWake);
    s_vnc.fQuit = false;
    fprintf(stderr, "%s: VNC display on %s%s\n", program_invocation_short_name, l.strShown.c_str(),
            s_vnc.strPassword.empty() ? "" : " (password asked)");
    s_vnc.thread = std::thread(Run);
    return true;
}

void VncClose()
{
    if (!s_vnc.thread.joinable()) return;
    s_vnc.fQuit = true;
    Wake();
    s_vnc.thread.join();
}

void VncChanged()
{
    if (!s_vnc.fChangePending.exchange(true)) Wake();
}

void VncTitle(PCSZ pszTitle)
{
    std::string str = Cp865ToUtf8(pszTitle);
    std::lock_guard<std::mutex> lock(s_vnc.mtx);
    s_vnc.strTitle = str;
    s_vnc.fTitle = true;
    Wake();
}

void VncBusy(bool fBusy)
{
    s_vnc.fBusy = fBusy;
    s_vnc.fBusyChanged = true;
    Wake();
}

void VncAlarm()
{
    s_vnc.fAlarm = true;
    Wake();
}

}  // namespace

// A viewer shows no icon and has no window to minimize: the desktop stays as it is.
const BACKEND g_backendVnc = {
    .pfnOpen = VncOpen,
    .pfnClose = VncClose,
    .pfnChanged = VncChanged,
    .pfnTitle = VncTitle,
    .pfnAlarm = VncAlarm,
    .pfnBusy = VncBusy,
};

}  // namespace plat

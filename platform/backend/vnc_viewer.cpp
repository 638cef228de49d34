// SPDX-License-Identifier: GPL-3.0-or-later
// One VNC connection on a thread of its own: a libvncserver screen for it
// alone with a frame of its own, its handshake and password, its input, and
// the desktop's changes copied into its frame and sent.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <system_error>

#include "platform/backend/vnc_server.h"
#include "platform/backend/vnc_shift.h"
#include "platform/pm/backend.h"
#include "platform/pm/queue.h"
// Last: it gives TRUE its own value, for its own rfbBool.
#include <rfb/rfb.h>
// Its regions' header does not say they are C.
extern "C" {
#include <rfb/rfbregion.h>
}

namespace plat {

namespace {

// A change goes out once the program has finished drawing, or after this
// long: what a repaint passes through (a pane cleared, a bar taken away) is
// not sent.
constexpr ULONG SETTLE_MS = 10;
// Changed rectangles a connection keeps apart before it takes the one
// around them all.
constexpr size_t PENDING_MAX = 32;
// Rectangles of an update the viewer is sent apart; beyond, the one around them.
constexpr int MAX_RECTS = 2048;

VNCCONN *Conn(rfbClientPtr pcl) { return (VNCCONN *)pcl->screen->screenData; }

// ---- input ----

void PostAll(VNCCONN *pc, const RAWINPUT *ari, int c)
{
    for (int i = 0; i < c; i++)
        if (!InputPostFrom(ari[i], pc->idInput)) pc->cInputDropped++;
}

void OnKey(rfbBool fDown, rfbKeySym ulKeysym, rfbClientPtr pcl)
{
    VNCCONN *pc = Conn(pcl);
    RAWINPUT ari[VNC_MAX_RAW];
    PostAll(pc, ari, VncMapKey(&pc->map, fDown != 0, ulKeysym, ari));
}

void OnPointer(int fsButtons, int x, int y, rfbClientPtr pcl)
{
    VNCCONN *pc = Conn(pcl);
    RAWINPUT ari[VNC_MAX_RAW];
    PostAll(pc, ari, VncMapPointer(&pc->map, fsButtons, x, y, ari));
}

// The viewers' clipboard means nothing to the program.
void OnCutText(char *, int, rfbClientPtr) {}

void OnGone(rfbClientPtr pcl)
{
    VNCCONN *pc = Conn(pcl);
    RAWINPUT ari[VNC_MAX_RAW];
    if (!g_vnc.fQuit) PostAll(pc, ari, VncMapGone(&pc->map, ari));
    // libvncserver 0.9.14 forgets a WebSocket viewer's state when it goes.
    free(pcl->wsctx);
    pcl->wsctx = nullptr;
    pc->fGone = true;
    pc->fStop = true;
}

// A place for a viewer, if there is one; false if all are taken (and says so).
bool Admit(VNCCONN *pc)
{
    {
        std::lock_guard<std::mutex> lock(g_vnc.mtx);
        int cAdmitted = 0;
        for (VNCCONN *p : g_vnc.apconn)
            cAdmitted += p->fAdmitted && !p->fDone;
        if (cAdmitted < MAX_VIEWERS) pc->fAdmitted = true;
    }
    if (!pc->fAdmitted)
        fprintf(stderr, "%s: a VNC viewer at %s was turned away: %d viewers watch already\n",
                program_invocation_short_name, pc->strHost.c_str(), MAX_VIEWERS);
    return pc->fAdmitted;
}

// Without a password a connection takes its place at once.
rfbNewClientAction OnNewViewer(rfbClientPtr pcl)
{
    pcl->clientGoneHook = OnGone;
    if (g_vnc.strPassword.empty() && !Admit(Conn(pcl))) return RFB_CLIENT_REFUSE;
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
    VNCCONN *pc = Conn(pcl);
    pcl->screen->cursor = !pcl->enableCursorShapeUpdates ? nullptr : pc->fBusy ? pc->pWait : pc->pArrow;
}

// Waits until msUntil, or until the gate asks the thread to end.
void WaitUntil(VNCCONN *pc, int64_t msUntil)
{
    for (int64_t ms; !pc->fStop && (ms = msUntil - VncNowMs()) > 0;) {
        pollfd pfd = {pc->fdWake, POLLIN, 0};
        poll(&pfd, 1, (int)ms);
        uint64_t ul;
        while (read(pc->fdWake, &ul, sizeof ul) > 0) {
        }
    }
}

// The right password is taken at once. A wrong one is said, or after the
// first few counted, and its answer waits the longer the more wrong ones
// came from its address: a guesser learns little in a long time.
rfbBool CheckPassword(rfbClientPtr pcl, const char *pbResponse, int cb)
{
    VNCCONN *pc = Conn(pcl);
    bool fRight = rfbCheckPasswordByList(pcl, pbResponse, cb);
    PENALTYVERDICT v;
    {
        std::lock_guard<std::mutex> lock(g_vnc.mtx);
        v = PenaltyNote(&g_vnc.penalties, pc->strHost, fRight, VncNowMs());
    }
    // A viewer turned away for want of a place hears no more than a wrong password would tell it.
    if (fRight) return Admit(pc) ? TRUE : FALSE;
    if (v.fSay)
        fprintf(stderr, "%s: a VNC viewer at %s gave a wrong password%s\n", program_invocation_short_name,
                pc->strHost.c_str(),
                v.cWrong == PENALTY_FREE ? " (from there on, the answer to each wrong one waits longer, "
                                           "and they are counted rather than said)"
                                         : "");
    if (v.msWait > 0) {
        pc->fHeld = true;
        WaitUntil(pc, VncNowMs() + v.msWait);
    }
    return FALSE;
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

// ---- the pixels ----

void AddPending(VNCCONN *pc, const RECTL *arcl, ULONG crcl)
{
    pc->arclPending.insert(pc->arclPending.end(), arcl, arcl + crcl);
    if (pc->arclPending.size() <= PENDING_MAX) return;
    RECTL rcl = pc->arclPending[0];
    for (const RECTL &r : pc->arclPending)
        rcl = RECTL{std::min(rcl.xLeft, r.xLeft), std::min(rcl.yBottom, r.yBottom), std::max(rcl.xRight, r.xRight),
                    std::max(rcl.yTop, r.yTop)};
    pc->arclPending.assign(1, rcl);
}

// With DesktopMutex held: what changed since any connection last looked
// goes to every connection's pending rectangles.
void TakeChangesLocked()
{
    g_vnc.fChangePending = false;
    RECTL arcl[FB_DIRTY_MAX];
    ULONG crcl = FbTakeDirty(arcl);
    if (crcl == 0) return;
    std::lock_guard<std::mutex> lock(g_vnc.mtx);
    for (VNCCONN *pc : g_vnc.apconn)
        AddPending(pc, arcl, crcl);
}

void CopyRows(uint32_t *pulFrame, const RECTL &rcl)
{
    for (LONG y = rcl.yBottom; y < rcl.yTop; y++)
        memcpy(&pulFrame[(size_t)(DESKTOP_CY - 1 - y) * DESKTOP_CX + rcl.xLeft], FbRow(y) + rcl.xLeft,
               (size_t)(rcl.xRight - rcl.xLeft) * sizeof(uint32_t));
}

// A frame's rows from the top, as the shift search takes them.
SHIFTFRAME Frame(const uint32_t *pulTop) { return SHIFTFRAME{pulTop, DESKTOP_CX, DESKTOP_CX, DESKTOP_CY}; }

SHIFTRECT FromTop(const RECTL &rcl)
{
    return SHIFTRECT{rcl.xLeft, DESKTOP_CY - rcl.yTop, rcl.xRight, DESKTOP_CY - rcl.yBottom};
}

// What a step sends a viewer: for one that copies within its frame, the
// shift that most of the changed rectangles' area takes, as a copy of their
// pixels; and the pixels where the new frame differs from the one it has
// (shifted where it is copied).
struct COPYPLAN {
    int dx = 0;
    std::vector<SHIFTRECT> arcCopy, arcPixels;
};

// With DesktopMutex held, before the frame takes the changes.
COPYPLAN PlanCopy(const uint32_t *pulFrame, const std::vector<RECTL> &arcl, bool fCopy)
{
    COPYPLAN plan;
    SHIFTFRAME fOld = Frame(pulFrame), fNew = Frame(FbRow(DESKTOP_CY - 1));
    std::vector<int> adx;
    std::vector<std::pair<int, long>> aArea;  // each shift found, with the area that takes it
    for (const RECTL &rcl : arcl) {
        int dx = fCopy ? ShiftFind(fOld, fNew, FromTop(rcl)) : 0;
        adx.push_back(dx);
        if (dx == 0) continue;
        auto it = std::find_if(aArea.begin(), aArea.end(), [dx](const auto &a) { return a.first == dx; });
        if (it == aArea.end()) it = aArea.insert(aArea.end(), {dx, 0});
        it->second += (long)(rcl.xRight - rcl.xLeft) * (rcl.yTop - rcl.yBottom);
    }
    auto itMost =
        std::max_element(aArea.begin(), aArea.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    if (itMost != aArea.end()) plan.dx = itMost->first;
    for (size_t i = 0; i < arcl.size(); i++) {
        SHIFTRECT rc = FromTop(arcl[i]);
        bool fCopied = plan.dx != 0 && adx[i] == plan.dx;
        if (fCopied) plan.arcCopy.push_back(rc);
        ShiftResidue(fOld, fNew, rc, fCopied ? plan.dx : 0, &plan.arcPixels);
    }
    return plan;
}

// The copy goes first (a viewer's copy takes the pixels it had); then the
// pixels. libvncserver reckons with what the viewer has not been sent yet.
void MarkPlan(rfbScreenInfoPtr ps, VNCCONN *pc, const COPYPLAN &plan)
{
    if (!plan.arcCopy.empty()) {
        sraRegionPtr prgn = sraRgnCreate();
        for (const SHIFTRECT &rc : plan.arcCopy) {
            // The part whose source lies in the frame.
            sraRegionPtr prgnRect =
                sraRgnCreateRect(std::max(rc.x0, plan.dx), rc.y0, std::min(rc.x1, (int)DESKTOP_CX + plan.dx), rc.y1);
            sraRgnOr(prgn, prgnRect);
            sraRgnDestroy(prgnRect);
        }
        // For a viewer that draws no pointer itself libvncserver looks at the
        // screen's pointer; it has none between updates.
        rfbCursorPtr pCursor = ps->cursor;
        if (pCursor == nullptr) ps->cursor = pc->pArrow;
        rfbScheduleCopyRegion(ps, prgn, plan.dx, 0);
        ps->cursor = pCursor;
        sraRgnDestroy(prgn);
    }
    for (const SHIFTRECT &rc : plan.arcPixels)
        rfbMarkRectAsModified(ps, rc.x0, rc.y0, rc.x1, rc.y1);
}

// Copies what changed into the connection's frame under the desktop lock,
// and marks it for the viewer outside it, where it is encoded; false if
// nothing did. Within the framebuffer's changed rectangles the pixels are
// compared with the connection's frame: what a repaint drew again unchanged
// is not sent, and for a viewer that copies within its frame what moved is
// copied.
bool CopyChanges(VNCCONN *pc, rfbScreenInfoPtr ps, rfbClientPtr pcl, uint32_t *pulFrame)
{
    std::vector<RECTL> arcl;
    COPYPLAN plan;
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        TakeChangesLocked();
        arcl.swap(pc->arclPending);
        plan = PlanCopy(pulFrame, arcl, pcl->useCopyRect);
        for (const RECTL &rcl : arcl)
            CopyRows(pulFrame, rcl);
    }
    MarkPlan(ps, pc, plan);
    return !arcl.empty();
}

// ---- the connection ----

// Hands the socket to libvncserver. The gate has greeted a viewer already:
// libvncserver would first wait 100 ms for a WebSocket request that never
// comes on that port. Its screen is given a socket pair that already holds
// the first bytes of a viewer's answer, so that it does not wait, and its own
// greeting goes into the pair; then the pair gives way to the viewer's
// socket. A WebSocket connection, on a port of its own, comes with its whole
// request already read into the socket.
rfbClientPtr NewClient(VNCCONN *pc, rfbScreenInfoPtr ps)
{
    if (pc->fWebSocket) {
        int fd = fcntl(pc->fd, F_DUPFD_CLOEXEC, 0);
        return fd >= 0 && fd < FD_SETSIZE ? rfbNewClient(ps, fd) : (fd >= 0 ? (close(fd), nullptr) : nullptr);
    }
    int afd[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, afd) != 0) return nullptr;
    rfbClientPtr pcl = nullptr;
    if (afd[0] < FD_SETSIZE && write(afd[1], VNC_GREETING, 4) == 4) {
        pcl = rfbNewClient(ps, afd[0]);
        afd[0] = -1;  // the client's now, or closed with it
    }
    if (pcl != nullptr && dup3(pc->fd, pcl->sock, O_CLOEXEC) < 0) {
        rfbCloseClient(pcl);
        rfbClientConnectionGone(pcl);
        pcl = nullptr;
    } else if (pcl != nullptr) {
        free(pcl->host);
        pcl->host = strdup(pc->strHost.c_str());
    }
    if (afd[0] >= 0) close(afd[0]);
    close(afd[1]);
    return pcl;
}

void Quiet(const char *, ...) {}

std::vector<rfbScreenInfoPtr> s_apScreenFree;
std::vector<rfbScreenInfoPtr> s_apScreenAll;

rfbScreenInfoPtr MakeScreen()
{
    int argc = 1;
    char szName[] = "sample";
    char *argv[] = {szName, nullptr};
    rfbScreenInfoPtr ps = rfbGetScreen(&argc, argv, DESKTOP_CX, DESKTOP_CY, 8, 3, 4);
    if (ps == nullptr) return nullptr;
    // 0x00RRGGBB words, as the framebuffer holds them.
    ps->serverFormat.redShift = 16;
    ps->serverFormat.greenShift = 8;
    ps->serverFormat.blueShift = 0;
    ps->port = 0;  // the gate listens
    ps->ipv6port = 0;
    ps->alwaysShared = TRUE;
    ps->deferUpdateTime = 0;
    // What changed goes as the rectangles it is in, not as the one around
    // them all once there are more than a few dozen.
    ps->maxRectsPerUpdate = MAX_RECTS;
    // The gate drops a viewer that stops taking what it is sent, and says
    // why, before libvncserver would give up on it unsaid.
    ps->maxClientWait = (int)(2 * HANDSHAKE_MS);
    ps->kbdAddEvent = OnKey;
    ps->ptrAddEvent = OnPointer;
    ps->setXCutText = OnCutText;
    ps->newClientHook = OnNewViewer;
    ps->displayHook = BeforeUpdate;
    ps->cursor = nullptr;
    ps->frameBuffer = nullptr;
    rfbInitServer(ps);
    return ps;
}

void Serve(VNCCONN *pc)
{
    pc->idInput = InputNewSource();
    rfbScreenInfoPtr ps = pc->pScreen;
    std::unique_ptr<uint32_t[]> pulFrame(new uint32_t[(size_t)DESKTOP_CX * DESKTOP_CY]);
    ps->screenData = pc;
    ps->frameBuffer = (char *)pulFrame.get();
    std::string strName;
    ULONG ulTitle, ulBell, ulBusy;
    {
        std::lock_guard<std::mutex> lock(g_vnc.mtx);
        strName = g_vnc.strTitle;
        ulTitle = g_vnc.ulTitle;
        ulBell = g_vnc.ulBell;
        ulBusy = g_vnc.ulBusy;
        pc->fBusy = g_vnc.fBusy;
    }
    ps->desktopName = strName.c_str();
    pc->pArrow = MakeArrow();
    pc->pWait = MakeWait();
    ps->cursor = nullptr;
    std::string strPassword = g_vnc.strPassword;
    char *apszPasswords[2] = {strPassword.data(), nullptr};
    ps->authPasswdData = strPassword.empty() ? nullptr : (void *)apszPasswords;
    ps->passwordCheck = strPassword.empty() ? nullptr : CheckPassword;
    FD_ZERO(&ps->allFds);
    FD_SET(pc->fdWake, &ps->allFds);
    ps->maxFd = pc->fdWake;
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        TakeChangesLocked();
        CopyRows(pulFrame.get(), RECTL{0, 0, DESKTOP_CX, DESKTOP_CY});
        pc->arclPending.clear();
    }
    rfbClientPtr pcl = pc->fdWake < FD_SETSIZE ? NewClient(pc, ps) : nullptr;
    if (pcl == nullptr) pc->fStop = true;
    bool fSend = false;
    while (!pc->fStop && !g_vnc.fQuit) {
        // The bells before the handshake ends are not this viewer's.
        if (!pc->fNormal) {
            std::lock_guard<std::mutex> lock(g_vnc.mtx);
            ulBell = g_vnc.ulBell;
        }
        // A change just marked goes out in this round; otherwise wait for the viewer or a wake.
        rfbProcessEvents(ps, fSend ? 0 : 1000000);
        uint64_t ul;
        while (read(pc->fdWake, &ul, sizeof ul) > 0) {
        }
        if (pc->fStop) break;
        if (!pc->fNormal && pcl->state == rfbClientRec::RFB_NORMAL) pc->fNormal = true;
        fSend = false;
        if (!pc->fNormal) continue;
        bool fBell, fBusyChanged;
        {
            std::lock_guard<std::mutex> lock(g_vnc.mtx);
            if (ulTitle != g_vnc.ulTitle) {
                ulTitle = g_vnc.ulTitle;
                strName = g_vnc.strTitle;
                ps->desktopName = strName.c_str();
            }
            fBell = ulBell != g_vnc.ulBell;
            ulBell = g_vnc.ulBell;
            fBusyChanged = ulBusy != g_vnc.ulBusy;
            ulBusy = g_vnc.ulBusy;
            pc->fBusy = g_vnc.fBusy;
        }
        // The pointer changed: a viewer that draws its own is sent the new one.
        if (fBusyChanged && pcl->enableCursorShapeUpdates) {
            pcl->cursorWasChanged = TRUE;
            fSend = true;
        }
        if (pc->fChange.exchange(false)) {
            WaitPlatformIdle(SETTLE_MS);
            fSend = CopyChanges(pc, ps, pcl, pulFrame.get()) || fSend;
        }
        if (fBell) rfbSendBell(ps);
    }
    if (pc->cInputDropped > 0)
        fprintf(stderr, "%s: the VNC viewer at %s sent input faster than the program takes it: %ld events dropped\n",
                program_invocation_short_name, pc->strHost.c_str(), pc->cInputDropped);
    InputEndSource(pc->idInput);
    // The screen goes back to the pool without its client.
    if (pcl != nullptr && !pc->fGone) {
        rfbCloseClient(pcl);
        rfbClientConnectionGone(pcl);
    }
    ps->cursor = nullptr;
    ps->frameBuffer = nullptr;
    ps->desktopName = "sample";
    ps->authPasswdData = nullptr;
    ps->screenData = nullptr;
    rfbFreeCursor(pc->pArrow);
    pc->pArrow = nullptr;
    rfbFreeCursor(pc->pWait);
    pc->pWait = nullptr;
}

}  // namespace

void VncQuietLibrary()
{
    rfbLog = Quiet;
    rfbErr = Quiet;
}

bool VncMakeScreens()
{
    // Its list of extensions makes its lock at first use: now, on one thread.
    rfbGetExtensionIterator();
    rfbReleaseExtensionIterator();
    for (int i = 0; i < MAX_VIEWERS + MAX_HANDSHAKES; i++) {
        rfbScreenInfoPtr ps = MakeScreen();
        if (ps == nullptr) return false;
        s_apScreenAll.push_back(ps);
    }
    s_apScreenFree = s_apScreenAll;
    return true;
}

void VncFreeScreens()
{
    for (rfbScreenInfoPtr ps : s_apScreenAll) {
        rfbShutdownServer(ps, TRUE);
        rfbScreenCleanup(ps);
    }
    s_apScreenAll.clear();
    s_apScreenFree.clear();
}

_rfbScreenInfo *VncTakeScreenLocked()
{
    if (s_apScreenFree.empty()) return nullptr;
    rfbScreenInfoPtr ps = s_apScreenFree.back();
    s_apScreenFree.pop_back();
    return ps;
}

void VncGiveBackScreenLocked(_rfbScreenInfo *ps) { s_apScreenFree.push_back(ps); }

bool VncStartConnection(VNCCONN *pc)
{
    try {
        pc->thread = std::thread([pc] {
            Serve(pc);
            pc->fDone = true;
            VncWake(g_vnc.fdWake);
        });
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

}  // namespace plat

// SPDX-License-Identifier: GPL-3.0-or-later
// The VNC display: the desktop served over RFB by libvncserver, so that any
// VNC viewer, or a browser through noVNC, shows and drives the program. Every
// viewer gives a password, on loopback too. The gate here, a thread of its
// own, listens on the VNC port and on a port for browsers' WebSockets,
// refuses pages of other origins, keeps the places, drops connections that
// do not finish their handshake and viewers that stop taking what they are
// sent; each connection is served on a thread of its own (vnc_viewer.cpp).
#include <errno.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/vnc_address.h"
#include "platform/backend/vnc_password.h"
#include "platform/backend/vnc_server.h"
#include "platform/pm/backend.h"
#include "platform/text/font.h"

namespace plat {

// Never destroyed: a program may exit with viewers still connected.
VNCSERVER &g_vnc = *new VNCSERVER();

int64_t VncNowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

void VncWake(int fdWake)
{
    uint64_t ul = 1;
    ssize_t cb = write(fdWake, &ul, sizeof ul);
    (void)cb;  // a full counter wakes the thread all the same
}

namespace {

constexpr int VNC_BASE_PORT = 5900;
// Browsers' WebSockets come to the port a hundred below the display's.
constexpr int WEBSOCKET_PORT_BELOW = 100;
// The longest WebSocket request taken (libvncserver's own bound).
constexpr size_t CB_REQUEST_MAX = 4096;
// How often the gate looks at its connections while it has any.
constexpr int TICK_MS = 100;
// Refusals of one kind said one by one; the rest are counted and said together.
constexpr int SAID_ONE_BY_ONE = 3;
constexpr int64_t COUNT_SAID_EVERY_MS = 10000;

// A kind of refusal, said one by one at first, then counted.
struct TALLY {
    const char *pszMore;  // "N <this>" says how many more
    int cSaid = 0;
    long cUnsaid = 0;
    int64_t msSaid = 0;
};

// A WebSocket connection whose request is still coming.
struct REQUEST {
    int fd;
    std::string strHost;
    int64_t msAccepted;
};

struct GATE {
    std::thread thread;
    int fdListen = -1;
    int fdListenWs = -1;
    VNCADDRESS addr{}, addrWs{};
    VNCPASSWORDFILES files;
    std::vector<REQUEST> areq;
    TALLY tallyFull{"more connections were turned away: all places for a handshake were taken"};
    TALLY tallySlow{"more connections were dropped: they did not finish their handshake in time"};
    TALLY tallyOrigin{"more WebSocket connections from pages of other origins were refused"};
};

GATE &s_gate = *new GATE();

[[noreturn]] void RefuseSettings(const std::string &strWhy)
{
    fprintf(stderr, "%s: %s\n", program_invocation_short_name, strWhy.c_str());
    exit(2);
}

void Say(TALLY *pt, const std::string &str)
{
    if (pt->cSaid < SAID_ONE_BY_ONE) {
        pt->cSaid++;
        fprintf(stderr, "%s: %s\n", program_invocation_short_name, str.c_str());
    } else {
        pt->cUnsaid++;
    }
}

void SayCounts(TALLY *pt, int64_t msNow, bool fNow)
{
    if (pt->cUnsaid == 0 || (!fNow && msNow - pt->msSaid < COUNT_SAID_EVERY_MS)) return;
    fprintf(stderr, "%s: %ld %s\n", program_invocation_short_name, pt->cUnsaid, pt->pszMore);
    pt->cUnsaid = 0;
    pt->msSaid = msNow;
}

void SayPenalties(int64_t msNow, bool fNow)
{
    std::vector<PENALTYUNSAID> a;
    {
        std::lock_guard<std::mutex> lock(g_vnc.mtx);
        a = PenaltyTakeUnsaid(&g_vnc.penalties, msNow, fNow ? 0 : COUNT_SAID_EVERY_MS);
    }
    for (const PENALTYUNSAID &u : a)
        fprintf(stderr, "%s: %ld more wrong VNC passwords from %s were refused\n", program_invocation_short_name, u.c,
                u.strHost.c_str());
}

// ---- settings ----

// The display number; refused with status 2 when wrong.
uint16_t ParseDisplay()
{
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
    return (uint16_t)lDisplay;
}

// A setting's value, "" when it is unset.
std::string Value(const char *psz) { return psz != nullptr ? psz : ""; }

int OpenListener(const VNCADDRESS &a, bool fSayWhy)
{
    int fd = socket(a.ss.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int fOne = 1;
    if (fd >= 0) {
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &fOne, sizeof fOne);
        if (a.ss.ss_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &fOne, sizeof fOne);
        if (bind(fd, (const sockaddr *)&a.ss, a.cb) == 0 && listen(fd, 16) == 0) return fd;
    }
    if (fSayWhy)
        fprintf(stderr, "%s: cannot serve the VNC display on %s (%s)\n", program_invocation_short_name,
                a.strShown.c_str(), strerror(errno));
    else
        fprintf(stderr, "%s: browsers cannot reach the VNC display: cannot listen on %s (%s)\n",
                program_invocation_short_name, a.strShown.c_str(), strerror(errno));
    if (fd >= 0) close(fd);
    return -1;
}

// ---- connections ----

std::string HostOf(const sockaddr_storage &ss, socklen_t cb)
{
    char sz[NI_MAXHOST];
    if (getnameinfo((const sockaddr *)&ss, cb, sz, sizeof sz, nullptr, 0, NI_NUMERICHOST) != 0) return "?";
    std::string str = sz;
    return str.rfind("::ffff:", 0) == 0 && str.find('.') != std::string::npos ? str.substr(7) : str;
}

int HandshakesUnderWay()
{
    int c = (int)s_gate.areq.size();
    std::lock_guard<std::mutex> lock(g_vnc.mtx);
    for (VNCCONN *pc : g_vnc.apconn)
        c += !pc->fAdmitted && !pc->fDone;
    return c;
}

void Start(int fd, const std::string &strHost, bool fWebSocket, int64_t msAccepted)
{
    VNCCONN *pc = new VNCCONN();
    pc->fd = fd;
    pc->strHost = strHost;
    pc->fWebSocket = fWebSocket;
    pc->msAccepted = msAccepted;
    pc->fdWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    bool fStarted = false;
    if (pc->fdWake >= 0) {
        {
            std::lock_guard<std::mutex> lock(g_vnc.mtx);
            pc->pScreen = VncTakeScreenLocked();
            if (pc->pScreen != nullptr) g_vnc.apconn.push_back(pc);
        }
        fStarted = pc->pScreen != nullptr && VncStartConnection(pc);
        if (!fStarted && pc->pScreen != nullptr) {
            std::lock_guard<std::mutex> lock(g_vnc.mtx);
            g_vnc.apconn.pop_back();
            VncGiveBackScreenLocked(pc->pScreen);
        }
    }
    if (fStarted) return;
    if (pc->fdWake >= 0) close(pc->fdWake);
    close(fd);
    delete pc;
}

void Accept(int fdListen, bool fWebSocket)
{
    for (;;) {
        sockaddr_storage ss;
        socklen_t cb = sizeof ss;
        int fd = accept4(fdListen, (sockaddr *)&ss, &cb, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        std::string strHost = HostOf(ss, cb);
        // Each connection takes a few descriptors, all of which select() must take.
        if (fd >= FD_SETSIZE - 8 || HandshakesUnderWay() >= MAX_HANDSHAKES) {
            Say(&s_gate.tallyFull, "a connection from " + strHost + " was turned away: all " +
                                       std::to_string(MAX_HANDSHAKES) + " places for a handshake are taken");
            close(fd);
            continue;
        }
        int fOne = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &fOne, sizeof fOne);
        if (fWebSocket) {
            s_gate.areq.push_back(REQUEST{fd, strHost, VncNowMs()});
        } else if (send(fd, VNC_GREETING, sizeof VNC_GREETING - 1, MSG_NOSIGNAL) == sizeof VNC_GREETING - 1) {
            Start(fd, strHost, false, VncNowMs());
        } else {
            close(fd);
        }
    }
}

// The value of an HTTP request's header, "" without it.
std::string Header(const std::string &strRequest, const char *pszName)
{
    std::string strLower = strRequest;
    std::transform(strLower.begin(), strLower.end(), strLower.begin(),
                   [](unsigned char c) { return (char)tolower(c); });
    std::string strKey = std::string("\r\n") + pszName + ":";
    size_t i = strLower.find(strKey);
    if (i == std::string::npos) return "";
    i += strKey.size();
    size_t iEnd = strRequest.find("\r\n", i);
    std::string str = strRequest.substr(i, iEnd - i);
    str.erase(0, str.find_first_not_of(" \t"));
    str.erase(str.find_last_not_of(" \t") + 1);
    return str;
}

void Refuse(int fd, const char *pszStatus)
{
    std::string str = std::string("HTTP/1.1 ") + pszStatus + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    ssize_t cb = send(fd, str.data(), str.size(), MSG_NOSIGNAL);
    (void)cb;  // it goes whether or not the refusal arrives
    close(fd);
}

// Looks at a WebSocket request without taking it from the socket: once it is
// whole, a page of an origin allowed goes on to libvncserver, which reads it
// again; any other is refused before the handshake. True when it is done with.
bool LookAtRequest(const REQUEST &r)
{
    char ab[CB_REQUEST_MAX];
    ssize_t cb = recv(r.fd, ab, sizeof ab, MSG_PEEK);
    if (cb < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    if (cb <= 0) {
        close(r.fd);
        return true;
    }
    std::string str(ab, (size_t)cb);
    if (str.compare(0, std::min<size_t>(str.size(), 4), "GET ", 0, std::min<size_t>(str.size(), 4)) != 0) {
        Refuse(r.fd, "400 Bad Request");
        return true;
    }
    size_t iEnd = str.find("\r\n\r\n");
    if (iEnd == std::string::npos) {
        if (str.size() < sizeof ab) return false;
        Refuse(r.fd, "431 Request Header Fields Too Large");
        return true;
    }
    str.resize(iEnd + 2);
    std::string strOrigin = Header(str, "origin");
    if (strOrigin.empty()) strOrigin = Header(str, "sec-websocket-origin");
    if (!VncOriginAllowed(strOrigin, g_vnc.astrOrigins)) {
        Say(&s_gate.tallyOrigin, "a WebSocket connection from " + r.strHost + " was refused: its page's origin " +
                                     (strOrigin.empty() ? "(none)" : strOrigin.substr(0, 200)) +
                                     " is not this machine's (PM_VNC_ORIGINS may name others)");
        Refuse(r.fd, "403 Forbidden");
        return true;
    }
    Start(r.fd, r.strHost, true, r.msAccepted);
    return true;
}

// The record of a connection whose thread has ended or is about to.
void End(VNCCONN *pc)
{
    pc->thread.join();
    {
        std::lock_guard<std::mutex> lock(g_vnc.mtx);
        VncGiveBackScreenLocked(pc->pScreen);
    }
    close(pc->fdWake);
    close(pc->fd);
    delete pc;
}

// Drops what has taken too long, and the viewers that fell behind; ends the
// records of connections whose threads have ended.
void Watch(int64_t msNow)
{
    for (size_t i = 0; i < s_gate.areq.size();)
        if (msNow - s_gate.areq[i].msAccepted > HANDSHAKE_MS) {
            Say(&s_gate.tallySlow, "a WebSocket connection from " + s_gate.areq[i].strHost +
                                       " was dropped: its request did not come in time");
            close(s_gate.areq[i].fd);
            s_gate.areq.erase(s_gate.areq.begin() + (long)i);
        } else {
            i++;
        }
    std::vector<VNCCONN *> apEnded;
    {
        std::lock_guard<std::mutex> lock(g_vnc.mtx);
        for (size_t i = 0; i < g_vnc.apconn.size();) {
            VNCCONN *pc = g_vnc.apconn[i];
            if (pc->fDone) {
                apEnded.push_back(pc);
                g_vnc.apconn.erase(g_vnc.apconn.begin() + (long)i);
            } else {
                i++;
            }
        }
    }
    for (VNCCONN *pc : apEnded)
        End(pc);
    std::lock_guard<std::mutex> lock(g_vnc.mtx);
    for (VNCCONN *pc : g_vnc.apconn) {
        if (pc->fDropped) continue;
        if (!pc->fNormal && !pc->fHeld && msNow - pc->msAccepted > HANDSHAKE_MS) {
            Say(&s_gate.tallySlow, "a connection from " + pc->strHost + " was dropped: it did not finish its " +
                                       "handshake within " + std::to_string(HANDSHAKE_MS / 1000) + " s");
            pc->fDropped = true;
            shutdown(pc->fd, SHUT_RDWR);
            continue;
        }
        int cbWaiting = 0;
        if (!pc->fNormal || ioctl(pc->fd, SIOCOUTQ, &cbWaiting) != 0 || cbWaiting == 0) {
            pc->msBehindSince = 0;
            continue;
        }
        if (pc->msBehindSince == 0) pc->msBehindSince = msNow;
        if (msNow - pc->msBehindSince < VIEWER_BEHIND_MS) continue;
        fprintf(stderr, "%s: the VNC viewer at %s was dropped: it has left what it was sent untaken for %d s (%d kB)\n",
                program_invocation_short_name, pc->strHost.c_str(), (int)(VIEWER_BEHIND_MS / 1000),
                (cbWaiting + 1023) / 1024);
        pc->fDropped = true;
        shutdown(pc->fd, SHUT_RDWR);
    }
}

void EndAll()
{
    std::vector<VNCCONN *> apconn;
    {
        std::lock_guard<std::mutex> lock(g_vnc.mtx);
        apconn.swap(g_vnc.apconn);
    }
    // A thread waiting on its socket wakes at once when the socket shuts.
    for (VNCCONN *pc : apconn) {
        pc->fStop = true;
        shutdown(pc->fd, SHUT_RDWR);
        VncWake(pc->fdWake);
    }
    for (VNCCONN *pc : apconn)
        End(pc);
    for (const REQUEST &r : s_gate.areq)
        close(r.fd);
    s_gate.areq.clear();
}

void Run()
{
    while (!g_vnc.fQuit) {
        std::vector<pollfd> apfd = {{g_vnc.fdWake, POLLIN, 0}, {s_gate.fdListen, POLLIN, 0}};
        if (s_gate.fdListenWs >= 0) apfd.push_back({s_gate.fdListenWs, POLLIN, 0});
        size_t iRequests = apfd.size();
        for (const REQUEST &r : s_gate.areq)
            apfd.push_back({r.fd, POLLIN, 0});
        bool fWatch = !s_gate.areq.empty();
        {
            std::lock_guard<std::mutex> lock(g_vnc.mtx);
            fWatch = fWatch || !g_vnc.apconn.empty();
            for (const auto &[strHost, src] : g_vnc.penalties.asrc)
                fWatch = fWatch || src.cUnsaid > 0;
        }
        fWatch = fWatch || s_gate.tallyFull.cUnsaid || s_gate.tallySlow.cUnsaid || s_gate.tallyOrigin.cUnsaid;
        poll(apfd.data(), apfd.size(), fWatch ? TICK_MS : -1);
        uint64_t ul;
        while (read(g_vnc.fdWake, &ul, sizeof ul) > 0) {
        }
        if (g_vnc.fQuit) break;
        std::vector<REQUEST> areqReady;
        for (size_t i = iRequests; i < apfd.size(); i++)
            if (apfd[i].revents != 0) areqReady.push_back(s_gate.areq[i - iRequests]);
        for (const REQUEST &r : areqReady)
            if (LookAtRequest(r))
                s_gate.areq.erase(std::find_if(s_gate.areq.begin(), s_gate.areq.end(),
                                               [&](const REQUEST &x) { return x.fd == r.fd; }));
        Accept(s_gate.fdListen, false);
        if (s_gate.fdListenWs >= 0) Accept(s_gate.fdListenWs, true);
        int64_t msNow = VncNowMs();
        Watch(msNow);
        SayPenalties(msNow, false);
        for (TALLY *pt : {&s_gate.tallyFull, &s_gate.tallySlow, &s_gate.tallyOrigin})
            SayCounts(pt, msNow, false);
    }
    EndAll();
    VncFreeScreens();
    SayPenalties(VncNowMs(), true);
    for (TALLY *pt : {&s_gate.tallyFull, &s_gate.tallySlow, &s_gate.tallyOrigin})
        SayCounts(pt, VncNowMs(), true);
    close(s_gate.fdListen);
    s_gate.fdListen = -1;
    if (s_gate.fdListenWs >= 0) close(s_gate.fdListenWs);
    s_gate.fdListenWs = -1;
    VncRemovePasswordFiles(s_gate.files);
    // fdWake stays open: another thread may still wake a thread that has gone.
}

// Where the password is and how each kind of viewer is given it.
std::string WherePassword(const VNCADDRESS &a, uint16_t usDisplay)
{
    const VNCPASSWORDFILES &f = s_gate.files;
    std::string strHost = a.strShown.substr(0, a.strShown.rfind(':'));
    std::string strName = program_invocation_short_name;
    return strName + ": the VNC password of this run is the first line of " + f.strPlain +
           "; in vncpasswd format it is " + f.strVnc + "\n" + strName + ":   TigerVNC: vncviewer -passwd " + f.strVnc +
           " " + strHost + "::" + std::to_string(VNC_BASE_PORT + usDisplay) + "\n" + strName + ":   gvncviewer " +
           strHost + ":" + std::to_string(usDisplay) +
           ", noVNC: give that line when they ask (noVNC also takes it as password= in its address)\n";
}

bool VncOpen()
{
    uint16_t usDisplay = ParseDisplay();
    uint16_t usPort = (uint16_t)(VNC_BASE_PORT + usDisplay);
    std::string strListen = Value(getenv("PM_VNC_LISTEN"));
    if (strListen.empty()) strListen = "127.0.0.1";
    VNCADDRESS &a = s_gate.addr;
    if (!VncParseAddress(strListen, usPort, &a))
        RefuseSettings("PM_VNC_LISTEN=" + strListen + " is not an IPv4 or IPv6 address");
    std::string strAuth = Value(getenv("PM_VNC_AUTH"));
    std::string strFile = Value(getenv("PM_VNC_PASSWORD_FILE"));
    if (!strAuth.empty() && strAuth != "none")
        RefuseSettings("PM_VNC_AUTH=" + strAuth + " is not none: leave it unset for a password, or set it to none");
    bool fNone = strAuth == "none";
    if (fNone && !a.fLoopback)
        RefuseSettings("PM_VNC_AUTH=none with PM_VNC_LISTEN=" + strListen +
                       ": without a password the display is served on a loopback address only");
    if (fNone && !strFile.empty()) RefuseSettings("PM_VNC_AUTH=none and PM_VNC_PASSWORD_FILE cannot go together");
    if (!a.fLoopback && strFile.empty())
        RefuseSettings("PM_VNC_LISTEN=" + strListen +
                       " is not a loopback address: anyone who reaches it could try to drive the program.\n"
                       "Set PM_VNC_PASSWORD_FILE too, or better keep the loopback address and "
                       "reach it through an SSH tunnel (see the README).");
    std::string strWhy;
    if (!strFile.empty()) {
        if (!VncReadPasswordFile(strFile.c_str(), &g_vnc.strPassword, &strWhy))
            RefuseSettings("PM_VNC_PASSWORD_FILE=" + strFile + ": " + strWhy);
        if (g_vnc.strPassword.size() > VNC_PASSWORD_CHARS)
            fprintf(stderr, "%s: VNC authentication uses only the first %zu characters of the password in %s\n",
                    program_invocation_short_name, VNC_PASSWORD_CHARS, strFile.c_str());
    }
    std::string strBad;
    if (!VncParseOrigins(Value(getenv("PM_VNC_ORIGINS")), &g_vnc.astrOrigins, &strBad))
        RefuseSettings("PM_VNC_ORIGINS: " + strBad + " is not an origin such as https://bench.example:8443");
    s_gate.fdListen = OpenListener(a, true);
    if (s_gate.fdListen < 0) return false;
    VncParseAddress(strListen, (uint16_t)(usPort - WEBSOCKET_PORT_BELOW), &s_gate.addrWs);
    s_gate.fdListenWs = OpenListener(s_gate.addrWs, false);
    if (!fNone && strFile.empty() && !VncMakePassword(&g_vnc.strPassword, &s_gate.files, &strWhy)) {
        fprintf(stderr, "%s: %s\n", program_invocation_short_name, strWhy.c_str());
        return false;
    }
    g_vnc.fdWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (g_vnc.fdWake < 0) {
        fprintf(stderr, "%s: cannot start the VNC server (%s)\n", program_invocation_short_name, strerror(errno));
        return false;
    }
    VncQuietLibrary();
    if (!VncMakeScreens()) {
        fprintf(stderr, "%s: cannot start the VNC server\n", program_invocation_short_name);
        return false;
    }
    g_vnc.fQuit = false;
    std::string strWs =
        s_gate.fdListenWs >= 0 ? "; browsers (noVNC) on port " + std::to_string(usPort - WEBSOCKET_PORT_BELOW) : "";
    // One write, so that whoever waits for the first line has the rest.
    std::string strSay = std::string(program_invocation_short_name) + ": VNC display on " + a.strShown +
                         (fNone ? " WITHOUT A PASSWORD (PM_VNC_AUTH=none): every account on this machine can see "
                                  "and drive it"
                                : " (password asked)") +
                         strWs + "\n";
    if (!s_gate.files.strDir.empty()) strSay += WherePassword(a, usDisplay);
    fputs(strSay.c_str(), stderr);
    s_gate.thread = std::thread(Run);
    return true;
}

void VncClose()
{
    if (!s_gate.thread.joinable()) return;
    g_vnc.fQuit = true;
    VncWake(g_vnc.fdWake);
    s_gate.thread.join();
}

// Wakes every connection once per change the first of them has not yet taken.
void VncChanged()
{
    if (g_vnc.fChangePending.exchange(true)) return;
    std::lock_guard<std::mutex> lock(g_vnc.mtx);
    for (VNCCONN *pc : g_vnc.apconn)
        if (!pc->fChange.exchange(true)) VncWake(pc->fdWake);
}

void VncTitle(PCSZ pszTitle)
{
    std::string str = Cp865ToUtf8(pszTitle);
    std::lock_guard<std::mutex> lock(g_vnc.mtx);
    g_vnc.strTitle = str;
    g_vnc.ulTitle++;
    for (VNCCONN *pc : g_vnc.apconn)
        VncWake(pc->fdWake);
}

void VncAlarm()
{
    std::lock_guard<std::mutex> lock(g_vnc.mtx);
    g_vnc.ulBell++;
    for (VNCCONN *pc : g_vnc.apconn)
        VncWake(pc->fdWake);
}

void VncBusy(bool fBusy)
{
    std::lock_guard<std::mutex> lock(g_vnc.mtx);
    g_vnc.fBusy = fBusy;
    g_vnc.ulBusy++;
    for (VNCCONN *pc : g_vnc.apconn)
        VncWake(pc->fdWake);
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

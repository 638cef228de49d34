// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <rfb/rfbclient.h>
// libvncclient's answer to a challenge, which its header does not declare.
extern "C" void rfbClientEncryptBytes(unsigned char *bytes, char *passwd);
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>

namespace vnctest {

namespace {

// Drives libvncclient for the tests, and speaks the opening of the RFB protocol over bare sockets
// where a test needs single steps of it. Connect builds a client, hangs the callbacks on it and
// stores the Viewer under the address of this tag, by which the callbacks find it again. PumpUntil
// then reads the server's messages, and the callbacks fill the counters that a test's condition
// looks at. The Raw functions share only the descriptor, and go in order: connect, challenge,
// answer, result. The password and the saved copy routine are shared by the whole process.
int s_iTag;

void Quiet(const char *, ...) {}

long NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

Viewer *Self(rfbClient *pc) { return (Viewer *)rfbClientGetClientData(pc, &s_iTag); }

void OnBell(rfbClient *pc) { Self(pc)->cBells++; }
void OnRect(rfbClient *pc, int x, int y, int w, int h)
{
    Viewer *pv = Self(pc);
    // The 12 bytes of an RFB rectangle header plus four a pixel: 10 by 10 adds 412, however few
    // bytes came over the wire.
    pv->cbRawRects += 12L + (long)w * h * 4;
    if (pv->fnRect) pv->fnRect(x, y, w, h);
}
void OnFinished(rfbClient *pc) { Self(pc)->cUpdates++; }
// libvncclient's own copy within the frame, which OnCopyRect counts and calls.
std::atomic<GotCopyRectProc> s_pfnCopyRect{nullptr};
void OnCopyRect(rfbClient *pc, int xSource, int ySource, int cx, int cy, int xDest, int yDest)
{
    Self(pc)->cCopyRects++;
    s_pfnCopyRect.load()(pc, xSource, ySource, cx, cy, xDest, yDest);
}
void OnPointerShape(rfbClient *pc, int, int, int cx, int cy, int)
{
    Viewer *pv = Self(pc);
    pv->cPointerShapes++;
    pv->cxPointer = cx;
    pv->cyPointer = cy;
    // One byte a pixel, copied so that it stays when the client's own mask goes.
    pv->abPointerMask.assign(pc->rcMask, pc->rcMask + (size_t)cx * cy);
}

std::string s_strPassword;
const char *s_pszPassword = nullptr;
// libvncclient frees the password it is handed, hence a fresh copy each time.
char *GivePassword(rfbClient *) { return strdup(s_pszPassword != nullptr ? s_pszPassword : s_strPassword.c_str()); }

// True when the bind succeeds, which means the port was free; closing the socket gives it up
// again.
bool Bound(int iPort)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sin.sin_port = htons((uint16_t)iPort);
    bool f = bind(fd, (sockaddr *)&sin, sizeof sin) == 0;
    close(fd);
    return f;
}

}  // namespace

int FreePort()
{
    for (;;) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t cb = sizeof sin;
        // Port 0 lets the kernel choose; getsockname then tells which port it was.
        bind(fd, (sockaddr *)&sin, sizeof sin);
        getsockname(fd, (sockaddr *)&sin, &cb);
        close(fd);
        int iPort = ntohs(sin.sin_port);
        // A candidate of 6000 needs 5900 free as well; if either test fails, the loop asks for
        // another.
        if (iPort >= 6000 && Bound(iPort - 100)) return iPort;
    }
}

void UsePassword(const std::string &str) { s_strPassword = str; }

PasswordFile::PasswordFile(const std::string &strText)
{
    const std::string str = m_dir / "passwd";
    int fd = open(str.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ssize_t cb = write(fd, strText.data(), strText.size());
    close(fd);
    // The path is kept only after a full write; a failed open ends here too, since writing to -1
    // returns -1.
    if (cb == (ssize_t)strText.size()) m_strPath = str;
}

std::string PasswordSaid(const std::string &strSaid)
{
    const std::string strKey = "password of this run is the first line of ";
    size_t i = strSaid.find(strKey);
    if (i == std::string::npos) return "";
    i += strKey.size();
    // The file name runs from the key to the next semicolon, or to the end of the text without
    // one. A file that cannot be opened gives "".
    std::ifstream in(strSaid.substr(i, strSaid.find(';', i) - i));
    std::string strLine;
    std::getline(in, strLine);
    return strLine;
}

int RawConnect(int iPort)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons((uint16_t)iPort);
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{5, 0};
    // A silent server makes recv come back short after five seconds, which the length checks of
    // the later steps take as failure.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (connect(fd, (sockaddr *)&sin, sizeof sin) == 0) return fd;
    close(fd);
    return -1;
}

bool RawUpToChallenge(int fd, unsigned char abChallenge[16])
{
    unsigned char ab[256];
    if (recv(fd, ab, 12, MSG_WAITALL) != 12 || send(fd, "RFB 003.008\n", 12, MSG_NOSIGNAL) != 12) return false;
    // A count of 0 is how the server turns a connection down. Otherwise that many one-byte types
    // follow, at most 255, which fits the buffer.
    if (recv(fd, ab, 1, MSG_WAITALL) != 1 || ab[0] == 0) return false;
    int cTypes = ab[0];
    if (recv(fd, ab, (size_t)cTypes, MSG_WAITALL) != cTypes) return false;
    bool fVnc = false;
    for (int i = 0; i < cTypes; i++)
        fVnc |= ab[i] == 2;
    // Type 2 is VNC authentication, and is chosen only if the server listed it; the 16 challenge
    // bytes come next.
    return fVnc && send(fd, "\x02", 1, MSG_NOSIGNAL) == 1 && recv(fd, abChallenge, 16, MSG_WAITALL) == 16;
}

bool RawAnswer(int fd, const unsigned char abChallenge[16], const std::string &strPassword)
{
    unsigned char ab[16];
    // Encryption works in place, so a copy leaves the caller's challenge as it was.
    memcpy(ab, abChallenge, 16);
    std::string str = strPassword;
    if (str.empty())
        memset(ab, 0x5A, sizeof ab);
    else
        rfbClientEncryptBytes(ab, str.data());
    return send(fd, ab, sizeof ab, MSG_NOSIGNAL) == (ssize_t)sizeof ab;
}

int RawResult(int fd, bool fWait)
{
    unsigned char ab[4];
    // Without waiting, the bytes are only peeked at, so a result that has partly arrived stays
    // queued for a later call.
    ssize_t cb = recv(fd, ab, sizeof ab, fWait ? MSG_WAITALL : MSG_DONTWAIT | MSG_PEEK);
    if (cb != 4) return -1;
    if (!fWait) recv(fd, ab, sizeof ab, MSG_WAITALL);
    return ab[3] == 0 && ab[0] == 0 ? 0 : 1;
}

bool RawHandshake(int fd, const std::string &strPassword)
{
    unsigned char abChallenge[16], ab[24];
    if (!RawUpToChallenge(fd, abChallenge) || !RawAnswer(fd, abChallenge, strPassword) || RawResult(fd, true) != 0)
        return false;
    if (send(fd, "\x01", 1, MSG_NOSIGNAL) != 1 || recv(fd, ab, 24, MSG_WAITALL) != 24) return false;
    // The name's length is big-endian in the last four of the 24 bytes: 00 00 00 05 means 5.
    // Reading the name as well leaves the stream at the server's first message.
    uint32_t cbName = (uint32_t)ab[20] << 24 | (uint32_t)ab[21] << 16 | (uint32_t)ab[22] << 8 | ab[23];
    std::string strName(cbName, 0);
    return cbName < 4096 && recv(fd, strName.data(), cbName, MSG_WAITALL) == (ssize_t)cbName;
}

Viewer::~Viewer() { Disconnect(); }

bool Viewer::Connect(int iPort, const char *pszPassword, const char *pszEncodings, const char *pszHost)
{
    rfbClientLog = Quiet;
    rfbClientErr = Quiet;
    // Four bytes a pixel, on which the uint32_t casts in Pixel, Row and Frame rely.
    rfbClient *pc = rfbGetClient(8, 3, 4);
    // The server's own format: 0x00RRGGBB words.
    pc->format.redShift = 16;
    pc->format.greenShift = 8;
    pc->format.blueShift = 0;
    free(pc->serverHost);
    pc->serverHost = strdup(pszHost);
    pc->serverPort = iPort;
    pc->Bell = OnBell;
    pc->GotFrameBufferUpdate = OnRect;
    pc->FinishedFrameBufferUpdate = OnFinished;
    // Saved before it is replaced on the next line; the other way round OnCopyRect would call
    // itself without end.
    s_pfnCopyRect = pc->GotCopyRect;
    pc->GotCopyRect = OnCopyRect;
    pc->GetPassword = GivePassword;
    pc->canHandleNewFBSize = FALSE;
    pc->appData.useRemoteCursor = fPointerShapes ? TRUE : FALSE;
    pc->GotCursorShape = OnPointerShape;
    // A server that stops answering fails the viewer rather than hangs the test.
    pc->connectTimeout = 10;
    pc->readTimeout = 10;
    if (pszEncodings != nullptr) pc->appData.encodingsString = pszEncodings;
    rfbClientSetClientData(pc, &s_iTag, this);
    s_pszPassword = pszPassword;
    int argc = 1;
    char szName[] = "viewer";
    char *argv[] = {szName, nullptr};
    // rfbInitClient frees the client when it fails.
    if (!rfbInitClient(pc, &argc, argv)) return false;
    // Set only after success, so a failed Connect leaves no freed client here.
    pClient = pc;
    fFailed = false;
    return true;
}

void Viewer::Disconnect()
{
    if (pClient == nullptr) return;
    // rfbClientCleanup does not free the frame, so it goes first, while the client still holds its
    // address.
    free(pClient->frameBuffer);
    pClient->frameBuffer = nullptr;
    rfbClientCleanup(pClient);
    pClient = nullptr;
}

bool Viewer::PumpUntil(const std::function<bool()> &fnDone, int msTimeout)
{
    for (long msEnd = NowMs() + msTimeout;;) {
        // Tested before the deadline, so a condition that already holds succeeds even with a
        // timeout of 0.
        if (fnDone()) return true;
        if (fFailed || pClient == nullptr || NowMs() > msEnd) return false;
        // Bytes already read ahead hold messages that select() cannot see.
        int n = pClient->buffered > 0 ? 1 : WaitForMessage(pClient, 20000);
        // 0 means nothing came within the 20 ms wait, and the loop just checks the clock again. A
        // failure sticks until the next successful Connect.
        if (n < 0 || (n > 0 && !HandleRFBServerMessage(pClient))) fFailed = true;
    }
}

uint32_t Viewer::Pixel(int x, int yTop) const
{
    return ((const uint32_t *)pClient->frameBuffer)[(size_t)yTop * pClient->width + x] & 0xFFFFFF;
}

const uint32_t *Viewer::Row(int yTop) const
{
    // Points into the live frame: later updates change it, and Disconnect frees it. Frame returns
    // a copy instead.
    return (const uint32_t *)pClient->frameBuffer + (size_t)yTop * pClient->width;
}

std::vector<uint32_t> Viewer::Frame() const
{
    std::vector<uint32_t> a((size_t)pClient->width * pClient->height);
    for (size_t i = 0; i < a.size(); i++)
        a[i] = ((const uint32_t *)pClient->frameBuffer)[i] & 0xFFFFFF;
    return a;
}

void Viewer::Pointer(int x, int yTop, int fsButtons) { SendPointerEvent(pClient, x, yTop, fsButtons); }

void Viewer::Key(uint32_t ulKeysym, bool fDown) { SendKeyEvent(pClient, ulKeysym, fDown ? TRUE : FALSE); }

void Viewer::Tap(uint32_t ulKeysym)
{
    Key(ulKeysym, true);
    Key(ulKeysym, false);
}

int Viewer::Socket() const { return pClient->sock; }

bool Viewer::Send(const void *pv, size_t cb) { return WriteToRFBServer(pClient, (const char *)pv, (unsigned)cb) != 0; }

}  // namespace vnctest

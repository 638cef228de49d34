// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer.h"

#include <netinet/in.h>
#include <rfb/rfbclient.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace vnctest {

namespace {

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
    pv->cbRawRects += 12L + (long)w * h * 4;
    if (pv->fnRect) pv->fnRect(x, y, w, h);
}
void OnFinished(rfbClient *pc) { Self(pc)->cUpdates++; }
void OnPointerShape(rfbClient *pc, int, int, int cx, int cy, int)
{
    Viewer *pv = Self(pc);
    pv->cPointerShapes++;
    pv->cxPointer = cx;
    pv->cyPointer = cy;
    pv->abPointerMask.assign(pc->rcMask, pc->rcMask + (size_t)cx * cy);
}

const char *s_pszPassword = nullptr;
char *GivePassword(rfbClient *) { return strdup(s_pszPassword != nullptr ? s_pszPassword : ""); }

}  // namespace

int FreePort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t cb = sizeof sin;
    bind(fd, (sockaddr *)&sin, sizeof sin);
    getsockname(fd, (sockaddr *)&sin, &cb);
    close(fd);
    return ntohs(sin.sin_port);
}

Viewer::~Viewer() { Disconnect(); }

bool Viewer::Connect(int iPort, const char *pszPassword, const char *pszEncodings, const char *pszHost)
{
    rfbClientLog = Quiet;
    rfbClientErr = Quiet;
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
    pc->GetPassword = GivePassword;
    pc->canHandleNewFBSize = FALSE;
    pc->appData.useRemoteCursor = fPointerShapes ? TRUE : FALSE;
    pc->GotCursorShape = OnPointerShape;
    if (pszEncodings != nullptr) pc->appData.encodingsString = pszEncodings;
    rfbClientSetClientData(pc, &s_iTag, this);
    s_pszPassword = pszPassword;
    int argc = 1;
    char szName[] = "viewer";
    char *argv[] = {szName, nullptr};
    // rfbInitClient frees the client when it fails.
    if (!rfbInitClient(pc, &argc, argv)) return false;
    pClient = pc;
    fFailed = false;
    return true;
}

void Viewer::Disconnect()
{
    if (pClient == nullptr) return;
    free(pClient->frameBuffer);
    pClient->frameBuffer = nullptr;
    rfbClientCleanup(pClient);
    pClient = nullptr;
}

bool Viewer::PumpUntil(const std::function<bool()> &fnDone, int msTimeout)
{
    for (long msEnd = NowMs() + msTimeout;;) {
        if (fnDone()) return true;
        if (fFailed || pClient == nullptr || NowMs() > msEnd) return false;
        // Bytes already read ahead hold messages that select() cannot see.
        int n = pClient->buffered > 0 ? 1 : WaitForMessage(pClient, 20000);
        if (n < 0 || (n > 0 && !HandleRFBServerMessage(pClient))) fFailed = true;
    }
}

uint32_t Viewer::Pixel(int x, int yTop) const
{
    return ((const uint32_t *)pClient->frameBuffer)[(size_t)yTop * pClient->width + x] & 0xFFFFFF;
}

const uint32_t *Viewer::Row(int yTop) const
{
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

bool Viewer::Send(const void *pv, size_t cb) { return WriteToRFBServer(pClient, (const char *)pv, (unsigned)cb) != 0; }

}  // namespace vnctest

// SPDX-License-Identifier: GPL-3.0-or-later
// A VNC viewer for the tests, on libvncclient (a client this project did
// not write), and the helpers around it: a free port, the desktop's pixels.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

struct _rfbClient;

namespace vnctest {

// A TCP port on the loopback address that nothing listens on just now.
int FreePort();

class Viewer {
public:
    Viewer() = default;
    Viewer(const Viewer &) = delete;
    Viewer &operator=(const Viewer &) = delete;
    ~Viewer();

    // Connects and completes the handshake; false if the server refuses
    // (a wrong password among the reasons). pszEncodings: libvncclient's
    // list, "raw", "tight" ...; by default the widest it offers.
    bool Connect(int iPort, const char *pszPassword = nullptr, const char *pszEncodings = nullptr,
                 const char *pszHost = "127.0.0.1");
    void Disconnect();

    // Handles the server's messages until fnDone holds; false when time runs out
    // or the connection fails.
    bool PumpUntil(const std::function<bool()> &fnDone, int msTimeout = 10000);

    // The frame received, 0x00RRGGBB, top row first.
    uint32_t Pixel(int x, int yTop) const;
    const uint32_t *Row(int yTop) const;  // as received: the top byte is the viewer's
    std::vector<uint32_t> Frame() const;

    void Pointer(int x, int yTop, int fsButtons);
    void Key(uint32_t ulKeysym, bool fDown);
    void Tap(uint32_t ulKeysym);
    bool Send(const void *pv, size_t cb);  // raw bytes on the connection

    // Called for each rectangle received, once it is in the frame.
    std::function<void(int x, int yTop, int cx, int cy)> fnRect;

    // Set before Connect: the viewer draws the pointer itself, in the shape
    // the server sends, which it keeps here (its mask, a byte a pixel).
    bool fPointerShapes = false;
    int cPointerShapes = 0;
    int cxPointer = 0, cyPointer = 0;
    std::vector<uint8_t> abPointerMask;

    int cBells = 0;
    long cUpdates = 0;    // framebuffer updates finished
    long cbRawRects = 0;  // bytes the rectangles of all updates would take raw
    bool fFailed = false;
    _rfbClient *pClient = nullptr;
};

}  // namespace vnctest

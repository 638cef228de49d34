// SPDX-License-Identifier: GPL-3.0-or-later
// A VNC viewer for the tests, on libvncclient (a client this project did
// not write), and the helpers around it: a free port, the desktop's pixels.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"

struct _rfbClient;

namespace vnctest {

// A TCP port on the loopback address that nothing listens on just now, nor
// on the port the display's WebSockets would take (a hundred below).
int FreePort();

// The password a viewer gives when Connect is given none.
void UsePassword(const std::string &str);

// A new file, the user's alone (0600), that holds strText, in a folder of
// its own that goes with this object.
class PasswordFile {
public:
    explicit PasswordFile(const std::string &strText);
    // "" if it could not be written.
    const std::string &Path() const { return m_strPath; }

private:
    pmtest::TempDir m_dir{"vncpw"};
    std::string m_strPath;
};

// The password the program made for its run, from what it said on standard
// error ("" if it said none): the first line of the file it names.
std::string PasswordSaid(const std::string &strSaid);

// RFB by hand, for what a viewer library would not do. A connection to the
// loopback address, its reads bounded by a few seconds (-1 when it fails).
int RawConnect(int iPort);
// The version and the choice of VNC authentication; the challenge, into ab.
bool RawUpToChallenge(int fd, unsigned char abChallenge[16]);
// The answer to the challenge with a password ("" answers with nonsense).
bool RawAnswer(int fd, const unsigned char abChallenge[16], const std::string &strPassword);
// The security result: 0 taken, 1 refused, -1 none (closed, or nothing yet
// with fWait false).
int RawResult(int fd, bool fWait);
// The whole handshake, to the server's init: false if it fails.
bool RawHandshake(int fd, const std::string &strPassword);

class Viewer {
public:
    Viewer() = default;
    Viewer(const Viewer &) = delete;
    Viewer &operator=(const Viewer &) = delete;
    ~Viewer();

    // Connects and completes the handshake; false if the server refuses
    // (a wrong password among the reasons). pszPassword: by default the one
    // UsePassword gave. pszEncodings: libvncclient's list, "raw", "tight"
    // ...; by default the widest it offers.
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
    int Socket() const;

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
    long cCopyRects = 0;  // rectangles copied from elsewhere in the frame (CopyRect)
    bool fFailed = false;
    _rfbClient *pClient = nullptr;
};

}  // namespace vnctest

// SPDX-License-Identifier: GPL-3.0-or-later
// The VNC display under the window system, with real viewers on loopback:
// what they see, what their pointer and keys become, the bell, and viewers
// that misbehave.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <rfb/keysym.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/fb/framebuffer.h"
#include "platform/pm/backend.h"
#include "tests/support/pmtest.h"
#include "viewer.h"

using namespace plat;
using vnctest::Viewer;

namespace {

// With y below 512, x << 9 | y is a different number for each pixel. The odd factor keeps the
// numbers different within 24 bits, so a shifted or misplaced block cannot pass for the right one.
uint32_t Pattern(LONG x, LONG y)
{
    // Unique 24-bit colours in every neighbourhood: what lossy encodings blur.
    return (uint32_t)((x << 9 | y) * 0x2F1B3u) & 0xFFFFFF;
}

// Writes the framebuffer directly instead of through a drawing call, so it has to mark the changed
// area and announce the change itself.
void FillDesktop(uint32_t (*pfnColor)(LONG, LONG))
{
    {
        // Held over the whole fill, so another thread that takes the mutex does not see a
        // half-drawn desktop. The block ends before DisplayChanged, which therefore runs without
        // this lock.
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        for (LONG y = 0; y < DESKTOP_CY; y++)
            for (LONG x = 0; x < DESKTOP_CX; x++)
                FbPixel(x, y) = pfnColor(x, y);
        FbMarkDirty(RECTL{0, 0, DESKTOP_CX, DESKTOP_CY});
    }
    DisplayChanged();
}

// "" when the viewer's frame is the desktop, else the first difference.
std::string Differs(const Viewer &v)
{
    // The lock keeps the desktop still for the whole comparison. Viewer rows count from the top
    // and desktop rows from the bottom, so row r is compared with y = DESKTOP_CY - 1 - r.
    std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
    for (int r = 0; r < DESKTOP_CY; r++)
        for (int x = 0; x < DESKTOP_CX; x++)
            if (v.Pixel(x, r) != FbPixel(x, DESKTOP_CY - 1 - r)) {
                char sz[96];
                snprintf(sz, sizeof sz, "at %d,%d (from the top) the viewer has %06x, the desktop %06x", x, r,
                         v.Pixel(x, r), FbPixel(x, DESKTOP_CY - 1 - r));
                return sz;
            }
    return "";
}

bool ShowsDesktop(Viewer &v)
{
    // A change may reach the viewer in several updates, so the frame is compared again until it
    // agrees or PumpUntil gives up.
    return v.PumpUntil([&] { return Differs(v).empty(); });
}

// Dispatches the test thread's messages until fnDone holds; false after 10 s.
bool DispatchUntil(const std::function<bool()> &fnDone)
{
    auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < tEnd) {
        // An empty queue does not mean the end: what a viewer sends comes over a socket and may
        // arrive later. Hence the loop with a short sleep, rather than one run until idle.
        TestRunUntilIdle(20);
        if (fnDone()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

class VncDisplay : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_iPort = vnctest::FreePort();
        setenv("PM_DISPLAY", "vnc", 1);
        setenv("PM_VNC_DISPLAY", std::to_string(s_iPort - 5900).c_str(), 1);
        unsetenv("PM_VNC_LISTEN");
        unsetenv("PM_VNC_AUTH");
        // Removed when the process ends.
        static const vnctest::PasswordFile s_password("bench42\n");
        setenv("PM_VNC_PASSWORD_FILE", s_password.Path().c_str(), 1);
        vnctest::UsePassword("bench42");
        s_hab = pmtest::Init();
    }

    static void TearDownTestSuite()
    {
        if (s_hab != 0) WinTerminate(s_hab);
    }

    void SetUp() override
    {
        // Runs what the test before left in the queue first, and clears the log afterwards; the
        // other way round, old messages would land in the new log.
        TestRunUntilIdle();
        pmtest::Clear();
    }

    // Static because gtest makes a new fixture object for each test, while the port and the handle
    // last for the suite.
    static inline int s_iPort = 0;
    static inline HAB s_hab = 0;
};

TEST_F(VncDisplay, EveryEncodingShowsTheDesktopPixelForPixel)
{
    FillDesktop(Pattern);
    // tight asks for JPEG by default, zrle may ask for its lossy cousin: the
    // server sends exact pixels all the same.
    for (const char *pszEncodings :
         std::vector<const char *>{"raw", "tight", "zrle", "hextile", "zlib", "corre rre", "zywrle", nullptr}) {
        // A new viewer each time, gone before the next encoding is tried; nullptr leaves the
        // choice to the viewer library's default.
        Viewer v;
        ASSERT_TRUE(v.Connect(s_iPort, nullptr, pszEncodings)) << (pszEncodings ? pszEncodings : "default");
        EXPECT_TRUE(ShowsDesktop(v)) << (pszEncodings ? pszEncodings : "default") << ": " << Differs(v);
    }
}

TEST_F(VncDisplay, SeveralViewersSeeWhatAnotherThreadDraws)
{
    FillDesktop(Pattern);
    Viewer av[3];
    for (Viewer &v : av) {
        ASSERT_TRUE(v.Connect(s_iPort));
        // Brings the viewer fully up to date first, so that what it lacks later is the painter's
        // rectangle alone.
        ASSERT_TRUE(ShowsDesktop(v)) << Differs(v);
    }
    std::thread painter([] {
        HPS hps = WinGetPS(HWND_DESKTOP);
        RECTL rcl = {10, 20, 110, 70};
        WinFillRect(hps, &rcl, CLR_RED);
        WinReleasePS(hps);
    });
    // The drawing is finished before the comparison starts, so the viewers are measured against a
    // desktop that no longer changes.
    painter.join();
    for (Viewer &v : av) {
        EXPECT_TRUE(ShowsDesktop(v)) << &v - av << ": " << Differs(v) << " updates " << v.cUpdates;
        // Desktop y 20, the lowest row of the rectangle, is row DESKTOP_CY - 1 - 20 from the top.
        EXPECT_EQ(v.Pixel(10, DESKTOP_CY - 21), 0xFF0000u);
    }
}

TEST_F(VncDisplay, OnlyWhatWasDrawnIsSent)
{
    FillDesktop([](LONG, LONG) { return 0x808080u; });
    Viewer v;
    ASSERT_TRUE(v.Connect(s_iPort, nullptr, "raw"));
    ASSERT_TRUE(ShowsDesktop(v));
    long cbBefore = v.cbRawRects;
    // Two one-pixel columns far apart, full height, drawn at once.
    {
        HPS hps = WinGetPS(HWND_DESKTOP);
        for (LONG x : {100, 500}) {
            RECTL rcl = {x, 0, x + 1, DESKTOP_CY};
            WinFillRect(hps, &rcl, CLR_BLACK);
        }
        WinReleasePS(hps);
    }
    ASSERT_TRUE(ShowsDesktop(v)) << Differs(v);
    long cbSent = v.cbRawRects - cbBefore;
    EXPECT_LT(cbSent, DESKTOP_CX * DESKTOP_CY * 4 / 20) << "not the whole span between the columns";
    EXPECT_GE(cbSent, 2 * DESKTOP_CY * 4) << "both columns";
}

// A view of signals as the program draws one, from the top: an analog
// trace above, eight logic traces below, each sample iZoom pixels wide from
// sample lStart at the left, grid lines at fixed columns, a cursor column,
// and a slider's thumb beneath that moves with the view.
struct VIEW {
    long lStart;
    int iZoom;
    int xCursor;
};
constexpr RECTL RCL_PANES = {20, 40, 620, 460}, RCL_SLIDER = {20, 10, 620, 30};

uint32_t SampleHash(long lSample)
{
    uint32_t ul = (uint32_t)lSample * 2654435761u;
    return ul ^ ul >> 15;
}

void DrawView(const VIEW &view)
{
    {
        std::lock_guard<std::recursive_mutex> lock(DesktopMutex());
        for (LONG y = RCL_PANES.yBottom; y < RCL_PANES.yTop; y++) {
            int yTop = DESKTOP_CY - 1 - y;
            for (LONG x = RCL_PANES.xLeft; x < RCL_PANES.xRight; x++) {
                long lPixel = view.lStart * view.iZoom + x - RCL_PANES.xLeft;
                uint32_t ulHash = SampleHash(lPixel >= 0 ? lPixel / view.iZoom : -1);
                uint32_t ul = yTop < 200 ? (yTop == 30 + (int)(ulHash % 160) ? 0x00FF00u : 0)
                                         : ((ulHash >> ((yTop - 200) / 30 % 8) & 1) != 0 ? 0xFFFF00u : 0);
                if (ul == 0 && (x - RCL_PANES.xLeft) % 50 == 0) ul = 0x404040u;
                if (x == view.xCursor) ul = 0xFFFFFFu;
                FbPixel(x, y) = ul;
            }
        }
        LONG xThumb = RCL_SLIDER.xLeft + view.lStart % 580;
        for (LONG y = RCL_SLIDER.yBottom; y < RCL_SLIDER.yTop; y++)
            for (LONG x = RCL_SLIDER.xLeft; x < RCL_SLIDER.xRight; x++)
                FbPixel(x, y) = x >= xThumb && x < xThumb + 20 ? 0x808080u : 0xC0C0C0u;
        FbMarkDirty(RCL_PANES);
        FbMarkDirty(RCL_SLIDER);
    }
    DisplayChanged();
}

TEST_F(VncDisplay, ViewersThatCopyWithinTheirFrameFollowScrollsPixelForPixel)
{
    VIEW view = {1000, 1, 300};
    DrawView(view);
    // libvncclient's widest list (CopyRect in it), CopyRect beside one
    // encoding, and a viewer that does not copy.
    const char *const apszEncodings[] = {nullptr, "raw copyrect", "zrle copyrect", "tight copyrect", "raw"};
    Viewer av[5];
    for (int i = 0; i < 5; i++) {
        ASSERT_TRUE(av[i].Connect(s_iPort, nullptr, apszEncodings[i])) << i;
        ASSERT_TRUE(ShowsDesktop(av[i])) << i << ": " << Differs(av[i]);
    }
    const struct STEP {
        const char *pszWhat;
        long dlStart;
        int iZoom;  // 0: as it was
        int dxCursor;
        bool fLook;  // the viewers take what was sent before the next step
    } astep[] = {
        {"scroll right by 8", 8, 0, 0, true},
        {"again", 8, 0, 0, true},
        {"scroll left by 16", -16, 0, 0, true},
        {"page right", 120, 0, 0, true},
        {"zoom 2", 0, 2, 0, true},
        {"scroll by 4, not yet seen", 4, 0, 0, false},
        {"again, not yet seen", 4, 0, 0, false},
        {"back, not yet seen", -3, 0, 0, false},
        {"the cursor moves", 0, 0, 37, true},
        {"scroll left by 1", -1, 0, 0, true},
        {"zoom 4 and the cursor moves, not yet seen", 0, 4, -80, false},
        {"scroll right by 2", 2, 0, 0, true},
        {"far, all new", 5000, 0, 0, true},
        {"zoom 1, scroll by 30", 30, 1, 0, true},
    };
    for (const STEP &step : astep) {
        view.lStart += step.dlStart;
        if (step.iZoom != 0) view.iZoom = step.iZoom;
        view.xCursor += step.dxCursor;
        DrawView(view);
        if (!step.fLook) {
            // Sent and waiting, or not yet sent at all: what follows goes on from either.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            continue;
        }
        for (int i = 0; i < 5; i++)
            ASSERT_TRUE(ShowsDesktop(av[i])) << step.pszWhat << ", viewer " << i << ": " << Differs(av[i]);
    }
    for (int i = 0; i < 4; i++)
        EXPECT_GE(av[i].cCopyRects, 8) << "viewer " << i << " was sent the scrolls' shifts as copies";
    EXPECT_EQ(av[4].cCopyRects, 0) << "a viewer that does not copy is sent pixels";
}

TEST_F(VncDisplay, ClicksArriveInDesktopCoordinates)
{
    HWND hwnd = pmtest::MakeWindow(HWND_DESKTOP, 100, 50, 200, 100);
    ASSERT_TRUE(TestRunUntilIdle());
    // Drops the messages that creating the window caused, so the log holds what the viewer brings
    // about.
    pmtest::Clear();
    Viewer v;
    ASSERT_TRUE(v.Connect(s_iPort));
    // Row DESKTOP_CY - 1 - 80 from the top is desktop y 80. The window stands at 100, 50, so the
    // click is expected at 150 - 100 = 50 and 80 - 50 = 30.
    v.Pointer(150, DESKTOP_CY - 1 - 80, 0);
    v.Pointer(150, DESKTOP_CY - 1 - 80, 1);
    v.Pointer(150, DESKTOP_CY - 1 - 80, 0);
    std::vector<pmtest::MSGREC> am;
    DispatchUntil([&] {
        // The log is read from its start on each pass, so the list is emptied first, or the same
        // messages would be counted twice.
        am.clear();
        for (const pmtest::MSGREC &m : pmtest::Log())
            if (m.hwnd == hwnd && (m.msg == WM_BUTTON1DOWN || m.msg == WM_BUTTON1UP)) am.push_back(m);
        return am.size() >= 2;
    });
    // Also catches the time-out, whose result is not looked at above, and guards the indexing
    // below.
    ASSERT_EQ(am.size(), 2u);
    EXPECT_EQ(am[0].msg, (ULONG)WM_BUTTON1DOWN);
    EXPECT_EQ(SHORT1FROMMP(am[0].mp1), 50);  // window coordinates
    EXPECT_EQ(SHORT2FROMMP(am[0].mp1), 30);
    EXPECT_EQ(am[1].msg, (ULONG)WM_BUTTON1UP);
    WinDestroyWindow(hwnd);
}

TEST_F(VncDisplay, KeysArriveAsTheHostDisplaysDo)
{
    HWND hwnd = pmtest::MakeWindow(HWND_DESKTOP, 0, 0, 50, 50);
    // WM_CHAR goes to the window with the focus, so without this the keys would miss the test
    // window.
    WinSetFocus(HWND_DESKTOP, hwnd);
    ASSERT_TRUE(TestRunUntilIdle());
    pmtest::Clear();
    Viewer v;
    ASSERT_TRUE(v.Connect(s_iPort));
    v.Tap(XK_oslash);
    v.Key(XK_Control_L, true);
    v.Tap('c');
    v.Key(XK_Control_L, false);
    v.Tap(XK_Return);
    struct GOT {
        USHORT fs, ch, vk;
    };
    std::vector<GOT> ag;
    DispatchUntil([&] {
        ag.clear();
        // Keeps presses and drops releases. Three tapped keys must give three entries, so the Ctrl
        // key on its own may not add one.
        for (const pmtest::MSGREC &m : pmtest::Log())
            if (m.hwnd == hwnd && m.msg == WM_CHAR && !(SHORT1FROMMP(m.mp1) & KC_KEYUP))
                ag.push_back({SHORT1FROMMP(m.mp1), SHORT1FROMMP(m.mp2), SHORT2FROMMP(m.mp2)});
        return ag.size() >= 3;
    });
    ASSERT_EQ(ag.size(), 3u);
    EXPECT_EQ(ag[0].ch, 0x9B) << "o-slash in code page 865";
    EXPECT_TRUE(ag[1].fs & KC_CTRL);
    EXPECT_EQ(ag[1].ch, 'c');
    EXPECT_TRUE(ag[2].fs & KC_VIRTUALKEY);
    EXPECT_EQ(ag[2].vk, VK_ENTER);
    WinDestroyWindow(hwnd);
}

// A viewer that draws the pointer itself is sent the wait pointer once the
// program (the test thread) has been away from its messages for a while, and
// the arrow again once it takes them.
TEST_F(VncDisplay, TheWaitPointerShowsWhileTheProgramIsBusy)
{
    Viewer v;
    v.fPointerShapes = true;
    ASSERT_TRUE(v.Connect(s_iPort));
    ASSERT_TRUE(DispatchUntil([&] {
        v.PumpUntil([] { return false; }, 20);
        return v.cPointerShapes > 0 && v.cxPointer == 12;
    }));
    const std::vector<uint8_t> abArrow = v.abPointerMask;
    // Away from its messages from now on.
    EXPECT_TRUE(v.PumpUntil([&] { return v.cxPointer != 12; }));
    EXPECT_EQ(v.cxPointer, 13);
    EXPECT_EQ(v.cyPointer, 13);
    EXPECT_TRUE(DispatchUntil([&] {
        v.PumpUntil([] { return false; }, 20);
        return v.cxPointer == 12;
    }));
    EXPECT_EQ(v.abPointerMask, abArrow);
}

TEST_F(VncDisplay, WinAlarmRingsEveryViewersBell)
{
    Viewer av[2];
    // Both viewers must be connected before the alarm, since a bell is not kept for those who come
    // later.
    for (Viewer &v : av)
        ASSERT_TRUE(v.Connect(s_iPort));
    WinAlarm(HWND_DESKTOP, 0);
    for (Viewer &v : av)
        EXPECT_TRUE(v.PumpUntil([&] { return v.cBells == 1; }));
}

TEST_F(VncDisplay, AViewerThatGoesWithTheButtonDownReleasesIt)
{
    HWND hwnd = pmtest::MakeWindow(HWND_DESKTOP, 100, 50, 200, 100);
    ASSERT_TRUE(TestRunUntilIdle());
    pmtest::Clear();
    {
        Viewer v;
        ASSERT_TRUE(v.Connect(s_iPort));
        v.Pointer(150, DESKTOP_CY - 1 - 80, 1);
        // The condition is never true, so this serves the connection for the full 200 ms and gives
        // the press time to arrive before the viewer goes out of scope without a release.
        v.PumpUntil([] { return false; }, 200);
    }
    bool fDown = false, fUp = false;
    DispatchUntil([&] {
        for (const pmtest::MSGREC &m : pmtest::Log()) {
            // The flags gather over the passes. Waiting for the release is enough, as the press
            // comes before it.
            fDown |= m.hwnd == hwnd && m.msg == WM_BUTTON1DOWN;
            fUp |= m.hwnd == hwnd && m.msg == WM_BUTTON1UP;
        }
        return fUp;
    });
    EXPECT_TRUE(fDown);
    EXPECT_TRUE(fUp);
    WinDestroyWindow(hwnd);
}

// Hostile or broken byte streams, each on a connection of its own: the
// server drops them, and the program and the other viewers go on.
std::string Bytes(std::initializer_list<int> ab)
{
    // Built byte by byte because the messages contain zeros, at which a plain C string would end.
    std::string s;
    for (int b : ab)
        s += (char)b;
    return s;
}

std::string Be32(uint32_t ul)
{
    // RFB numbers go out with the high byte first: 64 << 20 becomes 4, 0, 0, 0.
    return Bytes({(int)(ul >> 24), (int)(ul >> 16 & 0xFF), (int)(ul >> 8 & 0xFF), (int)(ul & 0xFF)});
}

void SendRaw(int iPort, const std::string &strHello, const std::string &strBody, bool fHandshake)
{
    int fd = vnctest::RawConnect(iPort);
    ASSERT_GE(fd, 0);
    char ab[4096];
    if (fHandshake) {
        ASSERT_TRUE(vnctest::RawHandshake(fd, "bench42"));
    }
    std::string str = strHello + strBody;
    for (size_t i = 0; i < str.size();) {
        ssize_t n = send(fd, str.data() + i, str.size() - i, MSG_NOSIGNAL);
        if (n <= 0) break;  // the server has closed the connection
        i += (size_t)n;
    }
    shutdown(fd, SHUT_WR);
    while (recv(fd, ab, sizeof ab, 0) > 0) {
    }
    close(fd);
}

TEST_F(VncDisplay, HostileByteStreamsHarmNeither)
{
    std::mt19937 rng(16);
    std::string strNoise(1 << 16, 0);
    for (char &c : strNoise)
        c = (char)rng();
    // A ClientCutText that announces 64 MB and delivers 1 MB.
    std::string strBigCut = Bytes({6, 0, 0, 0}) + Be32(64u << 20) + std::string(1 << 20, 'x');
    // Messages of the types a client sends, each framed right, with random
    // contents: they get past the type byte into each message's own checks.
    std::string strFramed;
    for (int i = 0; i < 2000; i++) {
        // Type 1 is skipped below, and type 2 has 0 here because its body, with a length of its
        // own, is added further down.
        static const int s_acbBody[] = {19, 0, 0, 9, 7, 5, 7};  // after the type byte, by type
        int iType = (int)(rng() % 7);
        if (iType == 1) continue;
        strFramed += (char)iType;
        for (int k = 0; k < s_acbBody[iType]; k++)
            strFramed += (char)rng();
        if (iType == 0)  // bits per pixel the server takes, so that the stream goes on
            strFramed[strFramed.size() - 16] = (char)(8 << rng() % 3);
        if (iType == 2) {  // SetEncodings: a count, then that many
            int c = (int)(rng() % 40);
            strFramed += Bytes({0, 0, c});
            for (int k = 0; k < c; k++)
                strFramed += Be32((uint32_t)rng());
        } else if (iType == 6) {  // ClientCutText: a short text of the length it says
            int cb = (int)(rng() % 200);
            // Replaces the random length, the last four of the seven bytes, by the true one;
            // otherwise the next message would be swallowed as text.
            strFramed.replace(strFramed.size() - 4, 4, Be32((uint32_t)cb));
            strFramed += std::string((size_t)cb, (char)rng());
        }
    }
    const struct CASE {
        const char *pszWhat;
        // When true, a proper handshake goes first, so that the bytes are read as client messages
        // and not as a version.
        bool fHandshake;
        std::string strBody;
    } acase[] = {
        {"nothing at all", false, ""},
        {"random bytes instead of a version", false, strNoise},
        {"a version from the future", false, "RFB 999.999\n"},
        {"a truncated version", false, "RFB 00"},
        {"an unknown security type", false, "RFB 003.008\n" + Bytes({77})},
        {"a WebSocket request that stops", false, "GET / HTTP/1.1\r\nUpgrade: websocket\r\n"},
        {"a WebSocket request with a broken key", false,
         "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: !!\r\n"
         "Sec-WebSocket-Version: 13\r\n\r\n" +
             strNoise},
        {"a TLS hello", false, Bytes({0x16, 3, 1, 0, 0x40}) + strNoise.substr(0, 64)},
        {"random messages after the handshake", true, strNoise},
        {"well-framed messages with random contents", true, strFramed},
        {"a huge ClientCutText", true, strBigCut},
        {"a ClientCutText length of 4 GB", true, Bytes({6, 0, 0, 0}) + Be32(0xFFFFFFFF) + "abc"},
        {"an extended clipboard of negative length", true, Bytes({6, 0, 0, 0}) + Be32(0x80000010) + Be32(0x10000000)},
        {"SetEncodings with 65535 entries and few bytes", true, Bytes({2, 0, 0xFF, 0xFF}) + Be32(0)},
        {"a bad pixel format", true, Bytes({0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 99, 99, 99, 0, 0, 0})},
        {"an update request beyond the frame", true, Bytes({3, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"a pointer far off the frame", true, Bytes({5, 1, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"a scale request", true, Bytes({8, 4, 0, 0}) + Bytes({3, 0, 0, 0, 0, 0, 0x02, 0x80, 0x01, 0xE0})},
        {"an unknown message type", true, Bytes({0xFE}) + strNoise.substr(0, 100)},
    };
    FillDesktop(Pattern);
    // Stays connected through all the cases, to show that a broken connection does not take others
    // down with it.
    Viewer vWatching;
    ASSERT_TRUE(vWatching.Connect(s_iPort));
    ASSERT_TRUE(ShowsDesktop(vWatching));
    for (const CASE &c : acase) {
        SendRaw(s_iPort, "", c.strBody, c.fHandshake);
        // A new connection after each case shows that the server still accepts viewers and sends a
        // full frame.
        Viewer v;
        ASSERT_TRUE(v.Connect(s_iPort)) << "after " << c.pszWhat;
        EXPECT_TRUE(ShowsDesktop(v)) << "after " << c.pszWhat << ": " << Differs(v);
        EXPECT_TRUE(TestRunUntilIdle()) << "after " << c.pszWhat;
    }
    // The viewer that watched all along still gets what changes.
    FillDesktop([](LONG x, LONG y) { return Pattern(y, x); });
    EXPECT_TRUE(ShowsDesktop(vWatching)) << Differs(vWatching);
}

TEST_F(VncDisplay, ViewersComingAndGoingInBurstsLeaveItServing)
{
    for (int i = 0; i < 40; i++) {
        Viewer v;
        ASSERT_TRUE(v.Connect(s_iPort)) << i;
        // Half of the viewers send a pointer event, and of these every other one leaves with the
        // left button down: i = 1 presses, i = 3 does not.
        if (i % 2) v.Pointer(i, i, i % 4 == 1);
    }
    // More at once than it serves: the extra ones are refused, the rest work.
    std::vector<std::unique_ptr<Viewer>> av;
    int cConnected = 0;
    for (int i = 0; i < 24; i++) {
        // Kept in the vector so that the connections stay open together and add up against the
        // server's limit.
        av.push_back(std::make_unique<Viewer>());
        cConnected += av.back()->Connect(s_iPort);
    }
    // The limit itself is not fixed here: at least 8 must get in, and at least one of the 24 must
    // be turned away.
    EXPECT_GE(cConnected, 8);
    EXPECT_LT(cConnected, 24);
    av.clear();
    FillDesktop(Pattern);
    // Room again once the server has seen them go.
    Viewer v;
    bool fIn = false;
    // The server may still count viewers that have just gone, so a refusal is tried again, with up
    // to 200 waits of 50 ms, ten seconds in all.
    for (int i = 0; i < 200 && !fIn; i++) {
        fIn = v.Connect(s_iPort);
        if (!fIn) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(fIn);
    EXPECT_TRUE(ShowsDesktop(v)) << Differs(v);
}

}  // namespace
